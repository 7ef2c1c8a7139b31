/*
 * Checks the UTF-16/UTF-8 conversions, each putting U+FFFD (EF BF BD) where it cannot decode, the
 * whitespace trim, and the quoting of one command-line argument.
 */
#include "text.hpp"

#include <gtest/gtest.h>

namespace tovrin::service {
namespace {

TEST(Text, Utf16AndUtf8WithReplacements) {
  EXPECT_EQ(utf16_to_utf8(u"Wi-Fi \u0416 \U0001F600"), "Wi-Fi \xD0\x96 \xF0\x9F\x98\x80");
  EXPECT_EQ(utf16_to_utf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8_to_utf16("C:\\\xD0\x9F\xF0\x9F\x98\x80"), u"C:\\\u041F\U0001F600");
  EXPECT_EQ(utf8_to_utf16("a\xFF"
                          "b"),
            u"a\uFFFDb");
  // A stray FF and a cut-off C3 give one replacement each; the encoded surrogate ED A0 80 gives
  // three, one per byte.
  EXPECT_EQ(utf8_lossy("ok \xD0\x96 \xFF\xC3 \xED\xA0\x80"),
            "ok \xD0\x96 \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(trim(" \r\n\tx y\r\n"), "x y");
  EXPECT_EQ(trim(" \r\n"), "");
}

TEST(Text, CommandLineArguments) {
  struct Case {
    const char* arg;
    const char* quoted;
  } cases[] = {
      {"-NoProfile", "-NoProfile"},
      {"C:\\Tovrin\\tovrin-service.exe", "C:\\Tovrin\\tovrin-service.exe"},
      {"", "\"\""},
      {"C:\\Program Files\\Tovrin\\tovrin-service.exe",
       "\"C:\\Program Files\\Tovrin\\tovrin-service.exe\""},
      {"a b\\", "\"a b\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"x\\\"y", "\"x\\\\\\\"y\""},
      {"tab\there", "\"tab\there\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"a\\\\b c", "\"a\\\\b c\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_command_line_arg(c.arg), c.quoted) << c.arg;
}

}  // namespace
}  // namespace tovrin::service
