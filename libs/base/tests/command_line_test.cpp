/*
 * Tests quote_command_line_arg and command_line on narrow and wide strings. Arguments without
 * blanks or quotes stay bare, while empty and blank-holding ones are quoted. Backslashes are
 * doubled only where a quote follows them.
 */
#include "tovrin/base/command_line.hpp"

#include <gtest/gtest.h>

namespace tovrin::base {
namespace {

TEST(CommandLine, ArgumentsAreQuotedOnlyWhenNeeded) {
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
  // The same rules on wide text.
  const std::pair<std::wstring, std::wstring> wide[] = {
      {L"-NoProfile", L"-NoProfile"},
      {L"", L"\"\""},
      {L"two words", L"\"two words\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"C:\\dir with space\\", L"\"C:\\dir with space\\\\\""},
      {L"a\\\\b", L"a\\\\b"},
      {L"tail\\ \"q\"", L"\"tail\\ \\\"q\\\"\""},
  };
  for (const auto& [arg, want] : wide) EXPECT_TRUE(quote_command_line_arg(arg) == want);
  // The second argument forces quotes even on a path with no blank.
  EXPECT_EQ(quote_command_line_arg("C:\\T\\app.exe", true), "\"C:\\T\\app.exe\"");
}

TEST(CommandLine, ProgramAndArgumentsJoinedByBlanks) {
  // Each argument joins the program with one space, and an argument holding a blank is quoted like
  // the program path.
  EXPECT_TRUE(command_line(L"ping.exe", {L"-n", L"2", L"10.0.0.1"}) == L"ping.exe -n 2 10.0.0.1");
  EXPECT_EQ(command_line("C:\\Program Files\\x.exe", {"-Command", "Get-Item 'a'"}),
            "\"C:\\Program Files\\x.exe\" -Command \"Get-Item 'a'\"");
}

}  // namespace
}  // namespace tovrin::base
