/*
 * Converts and inspects text in UTF-8, UTF-16 and WTF-8, decoding UTF-8 through utf8proc. Every
 * public function walks its input one scalar at a time with the internal decode helper. Each one
 * picks its own answer for bytes that are not UTF-8: copy them, skip them, replace each byte with
 * U+FFFD, or give up. The UTF-16 conversions share two templates, from_utf16 and to_utf16, which
 * differ only in the callback for an unpaired surrogate or an undecodable byte. The WTF-8 pair
 * uses that callback to keep lone surrogates, so they come back on the return trip.
 */
#include "tovrin/base/unicode.hpp"

#include <utf8proc.h>

#include <cstdint>

namespace tovrin::base {
namespace {

// U+FFFD, written by the lossy conversions in place of what they cannot convert.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar at pos; returns its length in bytes (0 when the bytes there are not UTF-8).
std::size_t decode(std::string_view text, std::size_t pos, utf8proc_int32_t& cp) {
  // A bad sequence comes back from utf8proc_iterate as a negative code, which is folded into 0 so
  // callers test one value. Every caller passes a pos inside the text, so the length handed over
  // is never zero.
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                            static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void append(std::string& out, utf8proc_int32_t cp) {
  // Four bytes hold the longest UTF-8 form of any scalar; utf8proc_encode_char returns how many it
  // wrote.
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(cp, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

bool high_surrogate(char32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool low_surrogate(char32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Walks UTF-16; `lone` decides what an unpaired surrogate becomes (false: stop).
template <class OnLone>
bool from_utf16(std::u16string_view text, std::string& out, OnLone lone) {
  // Each code unit yields at least one byte, so the input's length is a lower bound for the
  // output.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (high_surrogate(u) && i + 1 < text.size() && low_surrogate(text[i + 1])) {
      // A high surrogate and a following low one combine into one scalar: D83D DE00 gives 0x10000
      // + (0x3D << 10) + 0x200 = U+1F600. The extra increment consumes the low unit.
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (high_surrogate(u) || low_surrogate(u)) {
      // A high surrogate at the end or before a non-low unit, or a low surrogate on its own, goes
      // to the callback.
      if (!lone(out, u)) return false;
    } else {
      append_utf8(out, u);
    }
  }
  return true;
}

// A surrogate in its three-byte form (ED A0..BF 80..BF), as WTF-8 keeps it.
std::optional<DecodedChar> decode_surrogate(std::string_view s, std::size_t pos) {
  if (pos + 3 > s.size()) return std::nullopt;
  auto b1 = static_cast<unsigned char>(s[pos + 1]);
  auto b2 = static_cast<unsigned char>(s[pos + 2]);
  if (static_cast<unsigned char>(s[pos]) != 0xED || b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) {
    return std::nullopt;
  }
  // The bytes ED b1 b2 carry the surrogate's low 12 bits: ED A0 80 gives 0xD000 + (0x20 << 6) + 0
  // = U+D800.
  return DecodedChar{0xD000 + (static_cast<char32_t>(b1 & 0x3F) << 6) + (b2 & 0x3F), 3};
}

template <class Decode>
std::u16string to_utf16(std::string_view text, Decode decode_at) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // An undecodable byte becomes one U+FFFD and advances by one, so each bad byte costs one code
    // unit.
    auto c = decode_at(text, pos).value_or(DecodedChar{kReplacement, 1});
    if (c.value >= 0x10000) {
      // Scalars above the BMP split into a pair. U+1F600 minus 0x10000 is 0xF600, giving D800 +
      // 0x3D = D83D and DC00 + 0x200 = DE00.
      out += static_cast<char16_t>(0xD800 + ((c.value - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c.value - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c.value);
    }
    pos += c.length;
  }
  return out;
}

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
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::string to_lower(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {
      // ASCII is lowered here without a decode; only A to Z change, by adding 32.
      out += (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + 32) : static_cast<char>(byte);
      ++pos;
      continue;
    }
    utf8proc_int32_t cp = 0;
    std::size_t len = decode(utf8, pos, cp);
    if (len == 0) {
      // A byte that does not start valid UTF-8 is copied unchanged, and the walk moves on by one
      // byte.
      out += utf8[pos++];
      continue;
    }
    // U+0130 lowers to `i` followed by U+0307, the two-scalar form, rather than a single scalar.
    if (cp == 0x0130) {
      out += 'i';
      append(out, 0x0307);
    } else {
      append(out, utf8proc_tolower(cp));
    }
    pos += len;
  }
  return out;
}

char32_t simple_upper_case(char32_t code_point) {
  // Values beyond U+10FFFF are returned as they are and never reach utf8proc.
  if (code_point > 0x10FFFF) return code_point;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(code_point)));
}

bool contains_ignoring_case(std::string_view haystack, std::string_view needle) {
  // Both sides go through to_lower, so the match is on lowered bytes; an empty needle always
  // matches.
  return to_lower(haystack).find(to_lower(needle)) != std::string::npos;
}

std::size_t scalar_count(std::string_view utf8) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    utf8proc_int32_t cp = 0;
    std::size_t len = decode(utf8, pos, cp);
    // Any invalid sequence makes the whole result SIZE_MAX rather than a partial count; empty text
    // gives 0.
    if (len == 0) return SIZE_MAX;
    pos += len;
    ++count;
  }
  return count;
}

bool has_control_char(std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    utf8proc_int32_t cp = 0;
    std::size_t len = decode(utf8, pos, cp);
    if (len == 0) {
      // Undecodable bytes are stepped over one at a time rather than taken as control characters.
      ++pos;
      continue;
    }
    // Catches C0 controls (0 to 0x1F), DEL (0x7F) and the C1 range up to 0x9F.
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) return true;
    pos += len;
  }
  return false;
}

bool is_format_char(char32_t code_point) {
  if (code_point > 0x10FFFF) return false;
  return utf8proc_category(static_cast<utf8proc_int32_t>(code_point)) == UTF8PROC_CATEGORY_CF;
}

std::optional<DecodedChar> decode_utf8(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  utf8proc_int32_t cp = 0;
  std::size_t len = decode(text, pos, cp);
  if (len == 0) return std::nullopt;
  return DecodedChar{static_cast<char32_t>(cp), len};
}

void append_utf8(std::string& out, char32_t code_point) {
  append(out, static_cast<utf8proc_int32_t>(code_point));
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    // Valid sequences are copied byte for byte. Each bad byte becomes the three-byte U+FFFD, so a,
    // FF, b turns into a, EF BF BD, b.
    if (auto c = decode_utf8(bytes, pos)) {
      out.append(bytes.substr(pos, c->length));
      pos += c->length;
    } else {
      append_utf8(out, kReplacement);
      ++pos;
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  from_utf16(text, out, [](std::string& o, char32_t) {
    append_utf8(o, kReplacement);
    return true;
  });
  return out;
}

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text) {
  std::string out;
  if (!from_utf16(text, out, [](std::string&, char32_t) { return false; })) return std::nullopt;
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  return to_utf16(text, decode_utf8);
}

std::string utf16_to_wtf8(std::u16string_view text) {
  std::string out;
  // The lone surrogate itself is encoded rather than replaced, and wtf8_to_utf16 reads it back
  // through decode_surrogate.
  from_utf16(text, out, [](std::string& o, char32_t u) {
    append_utf8(o, u);
    return true;
  });
  return out;
}

std::u16string wtf8_to_utf16(std::string_view text) {
  return to_utf16(text, [](std::string_view s, std::size_t pos) {
    auto c = decode_utf8(s, pos);
    // Ordinary UTF-8 is tried first, and only bytes it refuses are tested as an encoded surrogate.
    // Anything else still falls back to U+FFFD in to_utf16.
    return c ? c : decode_surrogate(s, pos);
  });
}

std::string trim_unicode(std::string_view utf8) {
  // Find the first and the end of the last non-space scalar.
  std::size_t pos = 0, first = utf8.size(), end = 0;
  while (pos < utf8.size()) {
    std::size_t start = pos;
    auto c = decode_utf8(utf8, pos);
    pos += c ? c->length : 1;
    if (!c || !unicode_space(c->value)) {
      // first keeps utf8.size() as a not-found mark until the first non-space scalar. Undecodable
      // bytes count as non-space and are kept. For U+3000, a, b, space: first is 3 and end is 5.
      if (first == utf8.size()) first = start;
      end = pos;
    }
  }
  // Text that is empty or all space leaves first at size and end at 0.
  if (first >= end) return {};
  return std::string(utf8.substr(first, end - first));
}

std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  auto first = text.find_first_not_of(blanks);
  // Only the six ASCII blanks are trimmed, and all-blank input gives an empty view. The result
  // points into the caller's text, so that text must outlive it.
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace tovrin::base
