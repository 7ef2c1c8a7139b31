#include "tovrin/base/unicode.hpp"

#include <utf8proc.h>

#include <cstdint>

namespace tovrin::base {
namespace {

// Decodes one scalar at pos; returns its length in bytes (0 when the bytes there are not UTF-8).
std::size_t decode(std::string_view text, std::size_t pos, utf8proc_int32_t& cp) {
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                            static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void append(std::string& out, utf8proc_int32_t cp) {
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(cp, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

}  // namespace

std::string to_lower(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {
      out += (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + 32) : static_cast<char>(byte);
      ++pos;
      continue;
    }
    utf8proc_int32_t cp = 0;
    std::size_t len = decode(utf8, pos, cp);
    if (len == 0) {
      out += utf8[pos++];
      continue;
    }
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

bool contains_ignoring_case(std::string_view haystack, std::string_view needle) {
  return to_lower(haystack).find(to_lower(needle)) != std::string::npos;
}

std::size_t scalar_count(std::string_view utf8) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    utf8proc_int32_t cp = 0;
    std::size_t len = decode(utf8, pos, cp);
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
      ++pos;
      continue;
    }
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) return true;
    pos += len;
  }
  return false;
}

bool is_valid_utf8(std::string_view text) { return scalar_count(text) != SIZE_MAX; }

}  // namespace tovrin::base
