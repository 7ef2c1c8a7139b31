/*
 * Decodes registry value data given as raw bytes into text or numbers, refusing other types with a
 * Windows error code. It also compares value names the way the registry does, by each character's
 * upper case.
 */
#include "tovrin/base/registry_value.hpp"

#include "tovrin/base/unicode.hpp"

namespace tovrin::base {

// The data is read as little-endian UTF-16, and an odd last byte is dropped. Trailing NULs are
// removed, and for REG_MULTI_SZ the NULs between strings become line feeds: "a\0b\0\0" gives
// "a\nb".
std::expected<std::string, std::uint32_t> registry_text(std::uint32_t type, std::string_view data) {
  if (type != reg_type::sz && type != reg_type::expand_sz && type != reg_type::multi_sz) {
    return std::unexpected(kErrorBadFileType);
  }
  std::u16string units;
  units.reserve(data.size() / 2);
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                   (static_cast<unsigned char>(data[i + 1]) << 8));
  }
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  if (type == reg_type::multi_sz) {
    for (auto& u : units) {
      if (u == u'\0') u = u'\n';
    }
  }
  return base::utf16_to_utf8(units);
}

std::expected<std::uint32_t, std::uint32_t> registry_number(std::uint32_t type,
                                                            std::string_view data) {
  if (type != reg_type::dword && type != reg_type::dword_big_endian) {
    return std::unexpected(kErrorBadFileType);
  }
  if (data.size() != 4) return std::unexpected(kErrorInvalidData);
  std::uint32_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
  // With bytes 01 00 00 00, REG_DWORD gives 1 and REG_DWORD_BIG_ENDIAN gives 0x01000000.
  if (type == reg_type::dword) return b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24);
  return b[3] | (b[2] << 8) | (b[1] << 16) | (b[0] << 24);
}

namespace {

// The registry's upper case of one character; the table covers single UTF-16 units only.
char32_t registry_upper(char32_t c) {
  // Characters past U+FFFF are compared exactly, without case folding.
  return c > 0xFFFF ? c : simple_upper_case(c);
}

}  // namespace

// Both names are walked one scalar at a time, comparing upper cases. Where the bytes are not valid
// UTF-8, both sides must be invalid at the same point and hold the same byte, compared one byte at
// a time. Both ends must be reached together.
bool same_registry_name(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    auto x = decode_utf8(a, i);
    auto y = decode_utf8(b, j);
    if (!x || !y) {
      if (x || y || a[i] != b[j]) return false;
      ++i;
      ++j;
      continue;
    }
    if (registry_upper(x->value) != registry_upper(y->value)) return false;
    i += x->length;
    j += y->length;
  }
  return i == a.size() && j == b.size();
}

}  // namespace tovrin::base
