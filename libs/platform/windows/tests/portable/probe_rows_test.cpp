/*
 * Checks the readers for the other probes' JSON: physical disks with a health text, the days since
 * updates, and the security status. All of them go through the same document reading. White space
 * around the document is allowed, unknown keys are ignored, texts stay UTF-8, and a fault is one
 * message with its line and column. Several fields that are absent or null read as defaults rather
 * than as faults.
 */
#include <gtest/gtest.h>

#include <string>

#include "probe_rows.hpp"

namespace tovrin::platform_windows {
namespace {

using core::DiskHealth;
using core::PhysicalDisk;

TEST(PhysicalDisks, HealthTextIsComparedExactly) {
  // Only the exact text "Healthy" counts as healthy, and "Warning" and "Unhealthy" both count as
  // failing. Any other text, such as lowercase "healthy", or no health at all, gives unknown. A
  // missing or null name gives an empty name.
  auto disks = read_physical_disks(
      R"([{"name":"Samsung SSD","health":"Healthy"},{"name":"Old HDD","health":"Warning"},
          {"name":"B","health":"Unhealthy"},{"health":"healthy"},{"name":"U","health":"Unknown"},
          {"name":null}])");
  ASSERT_TRUE(disks) << disks.error();
  EXPECT_EQ(*disks, (std::vector<PhysicalDisk>{{"Samsung SSD", DiskHealth::healthy},
                                               {"Old HDD", DiskHealth::failing},
                                               {"B", DiskHealth::failing},
                                               {"", DiskHealth::unknown},
                                               {"U", DiskHealth::unknown},
                                               {"", DiskHealth::unknown}}));
  EXPECT_EQ(read_physical_disks("[]")->size(), 0u);
  // A lone object is not a list of disks and is refused.
  EXPECT_FALSE(read_physical_disks(R"({"name":"single","health":"Healthy"})"));
  EXPECT_FALSE(read_physical_disks(""));
}

TEST(UpdateDays, OnlyWholeNumbersThatFitAreKept) {
  // days is read as a signed 64-bit number and kept only when it fits 0 through 4294967295. Null,
  // absent, negative or larger values still read successfully, but as no value.
  const std::pair<const char*, std::optional<std::uint32_t>> fits[] = {
      {R"({"days":0})", 0u},
      {R"({"days":4294967295})", 4294967295u},
      {R"({"days":null})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"days":-3})", std::nullopt},
      {R"({"days":4294967296})", std::nullopt},
  };
  for (const auto& [text, want] : fits) {
    auto got = read_update_days(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, want) << text;
  }
  for (const char* bad :
       {R"({"days":12.5})", R"({"days":"3"})", R"({"days":9223372036854775808})", "[]", ""}) {
    EXPECT_FALSE(read_update_days(bad)) << bad;
  }
}

// What PowerShell writes around and inside the document, read by each probe alike.
TEST(ScriptOutput, IsOneUtf8DocumentWithOnlyWhiteSpaceAround) {
  struct Case {
    const char* what;
    std::string text;
    const char* fault;  // nullptr: read as one day
  };
  // In "not UTF-8" the 0xFF byte sits at column 16, right after the opening quote at 15.
  const Case cases[] = {
      {"line ends around", " \r\n{\"days\":1}\r\n\r\n\t", nullptr},
      {"unknown keys", R"({"when":{"a":1},"days":1})", nullptr},
      {"a warning after", "{\"days\":1}\r\nWARNING: something",
       "trailing characters at line 2 column 1"},
      {"nothing written", "", "EOF while parsing a value at line 1 column 0"},
      {"a key given twice", R"({"days":1,"days":2})", "duplicate field `days` at line 1 column 18"},
      {"not UTF-8", "{\"days\":1,\"x\":\"\xFF\"}",
       "invalid unicode code point at line 1 column 16"},
      {"a text for a number", R"({"days":"3"})",
       "invalid type: string \"3\", expected i64 at line 1 column 11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = read_update_days(c.text);
    if (c.fault == nullptr) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, 1u);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.fault);
    }
  }
  // Texts are UTF-8 as they stand, with no code page between; a row is refused where it is.
  auto disks = read_physical_disks("[{\"name\":\"\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA\"}]");
  ASSERT_TRUE(disks) << disks.error();
  EXPECT_EQ(disks->at(0).name, "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA");
  EXPECT_EQ(
      read_physical_disks("[{\"name\":\"a\"},\n{\"health\":\"Healthy\",\"health\":null}]").error(),
      "duplicate field `health` at line 2 column 33");
}

TEST(SecurityStatus, MissingFlagsAreOffAndOthersMustAllBeTexts) {
  // When absent, both flags default to off, the age to none and others to empty; a null others
  // also reads as empty.
  auto bare = read_security_status(R"({"others":null})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(*bare, core::SecurityStatus{});
  auto full = read_security_status(
      R"({"enabled":true,"realtime":true,"age":3,"others":["Avast Antivirus","Norton"]})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(*full, (core::SecurityStatus{true, true, 3u, {"Avast Antivirus", "Norton"}}));
  // A negative age reads as no age rather than as a fault.
  EXPECT_EQ(read_security_status(R"({"age":-1})")->definitions_age_days, std::nullopt);
  // A single null among others fails the whole read.
  EXPECT_FALSE(read_security_status(R"({"others":["Avast",null]})"));
  // An integer is not taken for a boolean.
  EXPECT_FALSE(read_security_status(R"({"enabled":1})"));
}

}  // namespace
}  // namespace tovrin::platform_windows
