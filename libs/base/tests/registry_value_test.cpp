#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tovrin/base/registry_value.hpp"

namespace tovrin::base {
namespace {

std::string le16(std::u16string_view units) {
  std::string out;
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

TEST(RegistryText, DecodesTheThreeTextTypes) {
  struct Case {
    std::uint32_t type;
    std::string data;
    std::string want;
  };
  const Case cases[] = {
      {reg_type::sz, le16(u"hello\0\0"), "hello"},
      {reg_type::expand_sz, le16(u"%LOCALAPPDATA%\\Tool\0"), "%LOCALAPPDATA%\\Tool"},
      {reg_type::multi_sz, le16(std::u16string(u"a\0b\0\0", 5)), "a\nb"},
      {reg_type::sz, le16(u"bad \xDC00") + "\0\0", "bad \xEF\xBF\xBD"},
      {reg_type::sz, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(registry_text(c.type, c.data), c.want) << c.want;
  EXPECT_EQ(registry_text(reg_type::binary, "ab"), std::unexpected(kErrorBadFileType));
  EXPECT_EQ(registry_text(reg_type::dword, "abcd"), std::unexpected(kErrorBadFileType));
}

TEST(RegistryNumber, FourBytesInEitherByteOrderOnly) {
  EXPECT_EQ(registry_number(reg_type::dword, std::string("\x01\x00\x00\x00", 4)), 1u);
  EXPECT_EQ(registry_number(reg_type::dword_big_endian, std::string("\x00\x00\x00\x01", 4)), 1u);
  EXPECT_EQ(registry_number(reg_type::dword, std::string(8, '\0')),
            std::unexpected(kErrorInvalidData));
  EXPECT_EQ(registry_number(reg_type::binary, std::string(4, '\0')),
            std::unexpected(kErrorBadFileType));
  EXPECT_EQ(registry_number(reg_type::sz, le16(u"1\0")), std::unexpected(kErrorBadFileType));
}

// The registry's rule, not a lower-casing one: upper case, one UTF-16 unit for one.
TEST(RegistryName, ComparedWithoutCaseAsTheRegistryDoes) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Vendor", "vENDOR", true},
      {"Vendor", "Vendors", false},
      {"Телеграм Updater", "ТЕЛЕГРАМ updater", true},
      {"Ωmega", "ωMEGA", true},
      // No character turns into two: the upper case of "ß" is itself.
      {"Straße", "STRASSE", false},
      // Lower-casing would make the Kelvin sign "k"; its upper case is itself.
      {"Key", "key", false},
      {"İd", "id", false},
      // Beyond the Basic Multilingual Plane the registry sees surrogates, which have no case.
      {"𐐀", "𐐨", false},
      {"aÿ", "Aÿ", true},
      {"aÿ", "aþ", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_registry_name(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(same_registry_name(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace tovrin::base
