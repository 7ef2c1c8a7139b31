#include "tovrin/base/unicode.hpp"

#include <gtest/gtest.h>

namespace tovrin::base {
namespace {

TEST(Unicode, LowerCasing) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"OneDrive", "onedrive"},
      {"MICROSOFT Corporation", "microsoft corporation"},
      {"\xD0\x9F\xD1\x80\xD0\x98\xD0\x92\xD0\x86\xD0\xA2", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD1\x96\xD1\x82"},  // ПрИВІТ
      {"\xC3\x84PFEL", "\xC3\xA4pfel"},                         // ÄPFEL
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},                  // İ -> i + combining dot
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},  // ΣΟΦΙΑ
      {"\xE1\xBA\x9E", "\xC3\x9F"},                             // ẞ -> ß
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                         // fullwidth Ａ -> ａ
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                 // Deseret 𐐀 -> 𐐨
      {"abc\xFF" "DEF", "abc\xFF" "def"},                       // invalid byte kept
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

TEST(Unicode, ContainsIgnoringCase) {
  EXPECT_TRUE(contains_ignoring_case("Microsoft Corporation", "microsoft"));
  EXPECT_TRUE(contains_ignoring_case("SPOTIFY AB", "spotify"));
  EXPECT_TRUE(contains_ignoring_case("\xD0\x9E\xD0\x9D\xD0\x95", "\xD0\xBE\xD0\xBD"));
  EXPECT_FALSE(contains_ignoring_case("Discord", "microsoft"));
  EXPECT_TRUE(contains_ignoring_case("anything", ""));
}

TEST(Unicode, ScalarCountAndControls) {
  EXPECT_EQ(scalar_count("abc"), 3u);
  EXPECT_EQ(scalar_count("\xD0\x9F\xD1\x80"), 2u);
  EXPECT_EQ(scalar_count("\xF0\x9F\x98\x80"), 1u);
  EXPECT_EQ(scalar_count("\xFF"), SIZE_MAX);
  EXPECT_EQ(scalar_count("\xED\xA0\x80"), SIZE_MAX);  // an encoded surrogate is not a scalar

  struct Case {
    const char* text;
    bool control;
  } cases[] = {
      {"plain", false}, {"tab\there", true}, {"nul", false}, {"del\x7F", true},
      {"c1\xC2\x80", true}, {"c1 end\xC2\x9F", true}, {"nbsp\xC2\xA0", false}, {"\x1F", true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_control_char(c.text), c.control) << c.text;
  EXPECT_TRUE(has_control_char(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace tovrin::base
