/*
 * Checks read_json_output, which takes script output as one UTF-8 JSON document, and checks that
 * read_update_days refuses a repeated key; every fault comes back as a text ending in a line and
 * column.
 */
#include <gtest/gtest.h>

#include <string>

#include "json_rows.hpp"
#include "probe_rows.hpp"

namespace tovrin::platform_windows {
namespace {

TEST(ScriptOutput, TheDocumentMayOnlyBeSurroundedByWhiteSpace) {
  // Spaces, tabs and CR LF before and after the document are allowed.
  EXPECT_TRUE(read_json_output(" \r\n{\"days\":1}\r\n\r\n\t"));
  auto trailing = read_json_output("{\"days\":1}\r\nWARNING: something");
  ASSERT_FALSE(trailing);
  EXPECT_TRUE(trailing.error().ends_with(" at line 2 column 1")) << trailing.error();
  auto empty = read_json_output("");
  ASSERT_FALSE(empty);
  // Either column is accepted for an empty input.
  EXPECT_TRUE(empty.error().ends_with(" at line 1 column 0") ||
              empty.error().ends_with(" at line 1 column 1"))
      << empty.error();
  // A 0xFF byte is never valid UTF-8, so the document is refused.
  EXPECT_FALSE(read_json_output("{\"name\":\"\xFF\"}"));
  // Bytes are read as UTF-8 without any code page.
  EXPECT_EQ(read_json_output("\"\xD0\x9A\"")->get<std::string>(), "\xD0\x9A");
}

TEST(ScriptOutput, AKeyGivenTwiceIsAFault) {
  auto dup = read_update_days(R"({"days":1,"days":2})");
  ASSERT_FALSE(dup);
  EXPECT_NE(dup.error().find("duplicate field `days`"), std::string::npos);
}

}  // namespace
}  // namespace tovrin::platform_windows
