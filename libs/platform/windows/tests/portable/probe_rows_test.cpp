#include <gtest/gtest.h>

#include "probe_rows.hpp"

namespace tovrin::platform_windows {
namespace {

using core::DiskHealth;
using core::PhysicalDisk;

TEST(PhysicalDisks, HealthTextIsComparedExactly) {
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
  EXPECT_FALSE(read_physical_disks(R"({"name":"single","health":"Healthy"})"));
  EXPECT_FALSE(read_physical_disks(""));
}

TEST(UpdateDays, OnlyWholeNumbersThatFitAreKept) {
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

TEST(SecurityStatus, MissingFlagsAreOffAndOthersMustAllBeTexts) {
  auto bare = read_security_status(R"({"others":null})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(*bare, core::SecurityStatus{});
  auto full = read_security_status(
      R"({"enabled":true,"realtime":true,"age":3,"others":["Avast Antivirus","Norton"]})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(*full, (core::SecurityStatus{true, true, 3u, {"Avast Antivirus", "Norton"}}));
  EXPECT_EQ(read_security_status(R"({"age":-1})")->definitions_age_days, std::nullopt);
  EXPECT_FALSE(read_security_status(R"({"others":["Avast",null]})"));
  EXPECT_FALSE(read_security_status(R"({"enabled":1})"));
}

}  // namespace
}  // namespace tovrin::platform_windows
