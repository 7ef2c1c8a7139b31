/*
 * Tests the UTF-8 and UTF-16 helpers. These cover lower-casing, which may change one character
 * into several, and searching for text without regard to case. They also cover counting scalars,
 * finding control characters, decoding or encoding one scalar, converting between UTF-8, UTF-16
 * and WTF-8, and trimming. For invalid input each function either keeps the bytes, puts U+FFFD in
 * their place, or refuses the text, and each test fixes which of these it does.
 */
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
      {"\xD0\x9F\xD1\x80\xD0\x98\xD0\x92\xD0\x86\xD0\xA2",
       "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD1\x96\xD1\x82"},  // ПрИВІТ
      {"\xC3\x84PFEL", "\xC3\xA4pfel"},                      // ÄPFEL
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},               // İ -> i + combining dot
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91",
       "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},  // ΣΟΦΙΑ
      {"\xE1\xBA\x9E", "\xC3\x9F"},                  // ẞ -> ß
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},              // fullwidth Ａ -> ａ
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},      // Deseret 𐐀 -> 𐐨
      {"abc\xFF"
       "DEF",
       "abc\xFF"
       "def"},  // invalid byte kept
  };
  // Invalid bytes are passed through unchanged, so in the last case only the ASCII letters change.
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

TEST(Unicode, ContainsIgnoringCase) {
  EXPECT_TRUE(contains_ignoring_case("Microsoft Corporation", "microsoft"));
  EXPECT_TRUE(contains_ignoring_case("SPOTIFY AB", "spotify"));
  EXPECT_TRUE(contains_ignoring_case("\xD0\x9E\xD0\x9D\xD0\x95", "\xD0\xBE\xD0\xBD"));
  EXPECT_FALSE(contains_ignoring_case("Discord", "microsoft"));
  // An empty needle is found in any text.
  EXPECT_TRUE(contains_ignoring_case("anything", ""));
}

TEST(Unicode, ScalarCountAndControls) {
  EXPECT_EQ(scalar_count("abc"), 3u);
  EXPECT_EQ(scalar_count("\xD0\x9F\xD1\x80"), 2u);
  EXPECT_EQ(scalar_count("\xF0\x9F\x98\x80"), 1u);
  // SIZE_MAX stands for invalid UTF-8, not for a count.
  EXPECT_EQ(scalar_count("\xFF"), SIZE_MAX);
  EXPECT_EQ(scalar_count("\xED\xA0\x80"), SIZE_MAX);  // an encoded surrogate is not a scalar

  struct Case {
    const char* text;
    bool control;
  } cases[] = {
      {"plain", false},     {"tab\there", true},      {"nul", false},          {"del\x7F", true},
      {"c1\xC2\x80", true}, {"c1 end\xC2\x9F", true}, {"nbsp\xC2\xA0", false}, {"\x1F", true},
  };
  // Controls are C0 characters below 0x20 such as tab, DEL 0x7F and the C1 range U+0080 to U+009F.
  // No-break space is not a control. "nul" is a word, so a real NUL byte is tested apart, with an
  // explicit length.
  for (const auto& c : cases) EXPECT_EQ(has_control_char(c.text), c.control) << c.text;
  EXPECT_TRUE(has_control_char(std::string("a\0b", 3)));
}

TEST(Utf8, OneScalarAtATime) {
  const std::string text = "a\xD0\x96\xF0\x9F\x98\x80";
  // Offset 1 is where the two-byte scalar begins after "a", and offset 3 is where the four-byte
  // one begins. The decoded length lets a caller step to the next scalar.
  ASSERT_TRUE(decode_utf8(text, 1));
  EXPECT_EQ(decode_utf8(text, 1)->value, U'\u0416');
  EXPECT_EQ(decode_utf8(text, 1)->length, 2u);
  EXPECT_EQ(decode_utf8(text, 3)->value, U'\U0001F600');
  EXPECT_EQ(decode_utf8(text, 3)->length, 4u);
  // These are a stray continuation byte, overlong two- and three-byte forms, an encoded surrogate,
  // a value above U+10FFFF, a truncated sequence and a byte that never appears in UTF-8.
  for (const char* bad : {"\x80", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xE2\x82", "\xFF"}) {
    EXPECT_FALSE(decode_utf8(bad, 0)) << bad;
  }
  // An offset at the end of the text decodes nothing.
  EXPECT_FALSE(decode_utf8("a", 1));

  std::string out;
  for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) append_utf8(out, c);
  EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Utf16, AndUtf8WithReplacements) {
  EXPECT_EQ(utf16_to_utf8(u"Wi-Fi \u0416 \U0001F600"), "Wi-Fi \xD0\x96 \xF0\x9F\x98\x80");
  // A lone high surrogate becomes one U+FFFD, and the "b" after it is kept.
  EXPECT_EQ(utf16_to_utf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8_to_utf16("C:\\\xD0\x9F\xF0\x9F\x98\x80"), u"C:\\\u041F\U0001F600");
  EXPECT_EQ(utf8_to_utf16("a\xFF"
                          "b"),
            u"a\uFFFDb");
  // Each bad byte becomes its own U+FFFD: the lone 0xFF and the truncated lead byte give two, and
  // the three-byte encoded surrogate gives three.
  EXPECT_EQ(utf8_lossy("ok \xD0\x96 \xFF\xC3 \xED\xA0\x80"),
            "ok \xD0\x96 \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // A sequence cut short before " end" gives one replacement, and two bytes cut short at the end
  // of the text give two.
  EXPECT_EQ(utf8_lossy("ok \xC3\xA9 \xFF end \xE2\x82"),
            "ok \xC3\xA9 \xEF\xBF\xBD end \xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf16, UnpairedSurrogatesAreReplacedRefusedOrKept) {
  const std::u16string text = u"a\xD800z\U0001F600";
  EXPECT_EQ(utf16_to_utf8(text), "a\xEF\xBF\xBDz\xF0\x9F\x98\x80");
  // The strict conversion refuses the unpaired surrogate instead of replacing it, but passes valid
  // text through.
  EXPECT_EQ(utf16_to_utf8_strict(text), std::nullopt);
  EXPECT_EQ(utf16_to_utf8_strict(u"Кава"), "Кава");
  // A name that is not valid UTF-16 still leads back to itself.
  EXPECT_EQ(wtf8_to_utf16(utf16_to_wtf8(text)), text);
  // A byte that is not valid WTF-8 becomes U+FFFD.
  EXPECT_EQ(wtf8_to_utf16("\xFF"
                          "a"),
            u"\xFFFD"
            u"a");
}

TEST(Trim, UnicodeOrAsciiWhiteSpace) {
  // trim_unicode also strips the leading non-ASCII space character, while trim_ascii strips only
  // space, tab, CR and LF. Spaces inside the text stay in both.
  EXPECT_EQ(trim_unicode("\xE2\x80\x83 x y\t\r\n"), "x y");
  EXPECT_EQ(trim_unicode(" \t "), "");
  EXPECT_EQ(trim_ascii(" \r\n\tx y\r\n"), "x y");
  EXPECT_EQ(trim_ascii(" \r\n"), "");
}

}  // namespace
}  // namespace tovrin::base
