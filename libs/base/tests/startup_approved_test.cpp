/*
 * Tests reading and writing of startup-approval values. startup_approved_enabled decides from a
 * registry type and its bytes whether an entry is on. startup_approved_value builds the 12 bytes
 * that switch it on or off. run_value_is_entry says which Run value types count as entries. Two
 * FILETIME helpers clamp times to 1970 and count whole days. Every written value is read back to
 * check that the writer and the reader agree.
 */
#include "tovrin/base/startup_approved.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tovrin/base/registry_value.hpp"

namespace tovrin::base {
namespace {

// Copies the bytes into a std::string, the form in which the reader takes registry data.
std::string as_text(const StartupApprovedValue& value) {
  return std::string(value.begin(), value.end());
}

TEST(StartupApproved, OnlyABinaryValueWithBitZeroSetSwitchesOff) {
  struct Case {
    std::uint32_t type;
    std::string data;
    bool enabled;
  };
  // Only reg_type::binary data whose first byte has bit 0 set counts as off: 0x02 and 0x06 are on,
  // 0x03 and 0x07 are off. Empty data and every other type count as on.
  const Case cases[] = {
      {reg_type::binary, "", true},
      {reg_type::binary, std::string("\x02\0\0\0\0\0\0\0\0\0\0\0", 12), true},
      {reg_type::binary, "\x06", true},
      {reg_type::binary, "\x03", false},
      {reg_type::binary, "\x07", false},
      {reg_type::binary, std::string("\x03\0\0\0\x10\x20\x30\x40\0\0\0\0", 12), false},
      // Longer than Windows writes: the first byte still decides.
      {reg_type::binary, "\x03" + std::string(300, '\0'), false},
      // Not written by Windows: switches nothing off.
      {reg_type::dword, std::string("\x03\0\0\0", 4), true},
      {reg_type::sz, std::string("\x03\0", 2), true},
      {reg_type::none, "\x03", true},
  };
  // The message prints the first byte as -1 when the data is empty, so an empty case can be told
  // apart from a zero byte.
  for (const auto& c : cases) {
    EXPECT_EQ(startup_approved_enabled(c.type, c.data), c.enabled)
        << "type " << c.type << ", first byte " << (c.data.empty() ? -1 : int(c.data[0]));
  }
}

TEST(StartupApproved, WrittenValuesCarryTheSwitchingTimeAndReadBack) {
  using Bytes = StartupApprovedValue;
  struct Case {
    bool enabled;
    std::int64_t now;
    Bytes want;
  };
  // An off value is 0x03 and three zero bytes, followed by the time as an 8-byte little-endian
  // number: 0x01D9A1B2C3D4E5F6 is written F6 E5 D4 C3 B2 A1 D9 01. An on value is 0x02 followed by
  // eleven zero bytes.
  const Case cases[] = {
      // On: no time, whatever the clock says.
      {true, 0x0102030405060708, Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {true, -1, Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {false, 0x01D9A1B2C3D4E5F6,
       Bytes{3, 0, 0, 0, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0xD9, 0x01}},
      // A clock before 1970 (or one giving no sensible time) stamps 1970-01-01.
      {false, 5, Bytes{3, 0, 0, 0, 0x00, 0x80, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01}},
      {false, -1, Bytes{3, 0, 0, 0, 0x00, 0x80, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enabled << " at " << c.now);
    const auto value = startup_approved_value(c.enabled, c.now);
    EXPECT_EQ(value, c.want);
    // Reading each written value back must give the state it was written with.
    EXPECT_EQ(startup_approved_enabled(reg_type::binary, as_text(value)), c.enabled);
  }
}

TEST(StartupApproved, RunValuesOfTheStandardTypesAreEntries) {
  // Every type from none through qword is an entry. Numbers outside that run, such as 12, 0x100 or
  // 0xFFFFFFFF, are not.
  for (std::uint32_t type = reg_type::none; type <= reg_type::qword; ++type) {
    EXPECT_TRUE(run_value_is_entry(type)) << type;
  }
  for (std::uint32_t type : {12u, 0x100u, 0xFFFFFFFFu})
    EXPECT_FALSE(run_value_is_entry(type)) << type;
}

TEST(Filetime, TimesBefore1970CountAs1970) {
  constexpr std::int64_t day = kFiletimeStepsPerDay;
  struct Case {
    std::int64_t filetime;
    std::int64_t at_least_1970;
    std::uint32_t days;
  };
  // Any time before kFiletimeOf1970, down to the int64 minimum, is raised to it and falls on day
  // 0. Days are counted whole, so kFiletimeOf1970 + day - 1 is still day 0 and + 3*day - 1 is day
  // 2.
  const Case cases[] = {
      {std::numeric_limits<std::int64_t>::min(), kFiletimeOf1970, 0},
      {-1, kFiletimeOf1970, 0},
      {0, kFiletimeOf1970, 0},
      {kFiletimeOf1970 - 1, kFiletimeOf1970, 0},
      {kFiletimeOf1970, kFiletimeOf1970, 0},
      {kFiletimeOf1970 + day - 1, kFiletimeOf1970 + day - 1, 0},
      {kFiletimeOf1970 + 3 * day - 1, kFiletimeOf1970 + 3 * day - 1, 2},
      // 2000-03-01, day 11017.
      {kFiletimeOf1970 + 11017 * day + 1, kFiletimeOf1970 + 11017 * day + 1, 11017},
      {133000000000000000, 133000000000000000, 19161},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filetime_at_least_1970(c.filetime), c.at_least_1970) << c.filetime;
    EXPECT_EQ(days_since_1970(c.filetime), c.days) << c.filetime;
  }
}

}  // namespace
}  // namespace tovrin::base
