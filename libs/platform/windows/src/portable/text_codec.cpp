/*
 * Converts between Windows UTF-16, UTF-8 and WTF-8, and trims white space. The three UTF-16
 * readers share one surrogate-pairing walk and differ only in what an unpaired surrogate becomes:
 * U+FFFD, failure, or its own three bytes. The UTF-8 readers share one sequence decoder, which
 * skips a single byte on any broken sequence, so decoding picks up again at the next byte.
 */
#include "text_codec.hpp"

#include <array>
#include <cstdint>

namespace tovrin::platform_windows {
namespace {

// Picks 1 to 4 bytes by the scalar's range, e.g. U+00E9 gives C3 A9. A lone surrogate yields three
// bytes, which the WTF-8 path relies on.
void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool high(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool low(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Walks UTF-16; `lone` decides what an unpaired surrogate becomes (false: stop).
template <class OnLone>
bool convert(std::u16string_view text, std::string& out, OnLone lone) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (high(u) && i + 1 < text.size() && low(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; the low unit is consumed as
      // well.
      char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                   (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      put_utf8(out, c);
      ++i;
    } else if (high(u) || low(u)) {
      if (!lone(out, u)) return false;
    } else {
      put_utf8(out, u);
    }
  }
  return true;
}

// Decodes one UTF-8 (or WTF-8 surrogate) sequence at `pos`; returns the scalar and advances, or
// nothing (and advances by one byte) for a broken sequence.
std::optional<char32_t> next_scalar(std::string_view s, std::size_t& pos, bool allow_surrogates) {
  auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return std::nullopt;
  }
  // A lead byte whose sequence would run past the end.
  if (pos + static_cast<std::size_t>(len) > s.size()) {
    ++pos;
    return std::nullopt;
  }
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF, and surrogates
  // unless allowed.
  if (c < min || c > 0x10FFFF || (!allow_surrogates && c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += static_cast<std::size_t>(len);
  return c;
}

}  // namespace

std::string utf16_to_utf8_lossy(std::u16string_view text) {
  std::string out;
  convert(text, out, [](std::string& o, char16_t) {
    put_utf8(o, 0xFFFD);
    return true;
  });
  return out;
}

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text) {
  std::string out;
  if (!convert(text, out, [](std::string&, char16_t) { return false; })) return std::nullopt;
  return out;
}

std::string utf16_to_wtf8(std::u16string_view text) {
  std::string out;
  convert(text, out, [](std::string& o, char16_t u) {
    put_utf8(o, u);
    return true;
  });
  return out;
}

std::u16string wtf8_to_utf16(std::string_view text) {
  std::u16string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A surrogate sequence such as ED A0 80 comes back as the single unit D800; a broken byte
    // becomes FFFD.
    auto c = next_scalar(text, pos, true).value_or(0xFFFD);
    // Scalars above the BMP are split back into a high and a low unit.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t start = pos;
    // Valid sequences are copied byte for byte; each rejected byte gets its own U+FFFD.
    if (next_scalar(bytes, pos, false)) {
      out.append(bytes.substr(start, pos - start));
    } else {
      put_utf8(out, 0xFFFD);
    }
  }
  return out;
}

namespace {

bool unicode_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+2000 through U+200A, the remaining spaces.
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::string trim_unicode(std::string_view utf8) {
  // Find the first and the end of the last non-space scalar.
  std::size_t pos = 0, first = utf8.size(), end = 0;
  while (pos < utf8.size()) {
    std::size_t start = pos;
    auto c = next_scalar(utf8, pos, true);
    // Broken bytes count as content, so they are kept inside the trimmed text.
    if (!c || !unicode_space(*c)) {
      if (first == utf8.size()) first = start;
      end = pos;
    }
  }
  // Empty or all-space input leaves first at size and end at 0.
  if (first >= end) return {};
  return std::string(utf8.substr(first, end - first));
}

std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view ws = " \t\r\n\v\f";
  auto b = text.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = text.find_last_not_of(ws);
  // e is the index of the last kept byte, hence the +1.
  return text.substr(b, e - b + 1);
}

}  // namespace tovrin::platform_windows
