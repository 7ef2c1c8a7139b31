/*
 * Checks the startup-state value both ways: the reader looks only at bit zero of the first byte,
 * and the 12-byte value the writer makes reads back the same. Also checks the 1970 floor on times
 * and repeats the startup-id parse check.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "startup_state.hpp"

namespace tovrin::platform_windows {
namespace {

using core::PlatformError;

TEST(StartupState, BitZeroOfTheFirstByteMeansDisabled) {
  // Each pair is the data and whether it reads as enabled. Empty data counts as enabled, and bytes
  // after the first never change the answer.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {std::string("\x02", 1), true},
      {std::string("\x06", 1), true},
      {std::string("\x03", 1), false},
      {std::string("\x07", 1), false},
      {std::string("\x03\0\0\0\x10\x20\x30\x40\0\0\0\0", 12), false},
  };
  for (const auto& [data, enabled] : cases) EXPECT_EQ(startup_state_enabled(data), enabled);
}

TEST(StartupState, WrittenValuesReadBack) {
  auto on = startup_state_bytes(true, 0x0102030405060708ULL);
  EXPECT_EQ(on, (std::array<std::uint8_t, 12>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  auto off = startup_state_bytes(false, 0x0102030405060708ULL);
  // Disabling writes 3 and then the time's eight bytes lowest first, 0x08 up to 0x01. Enabling
  // writes 2 and leaves the time at zero.
  EXPECT_EQ(off, (std::array<std::uint8_t, 12>{3, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_FALSE(startup_state_enabled(std::string(off.begin(), off.end())));
  // A time below the 1970 value is raised to it, so 5 becomes the floor, while a later time passes
  // unchanged.
  EXPECT_EQ(filetime_at_least_1970(5), 116444736000000000ULL);
  EXPECT_EQ(filetime_at_least_1970(133000000000000000LL), 133000000000000000ULL);
}

TEST(StartupId, ScopeIsExactAndTheNameIsEverythingAfterTheFirstRun) {
  auto user = parse_startup_id("HKCU:Run:Odd:Run:Name");
  ASSERT_TRUE(user);
  EXPECT_FALSE(user->machine);
  EXPECT_EQ(user->name, "Odd:Run:Name");
  auto machine = parse_startup_id("HKLM:Run:");
  ASSERT_TRUE(machine);
  EXPECT_TRUE(machine->machine);
  EXPECT_EQ(machine->name, "");
  for (const char* bad :
       {"hkcu:Run:Chat", "HKCR:Run:Chat", "HKCU:RunOnce:Chat", "HKCUX:Run:Chat", "Chat", ""}) {
    EXPECT_EQ(parse_startup_id(bad), std::unexpected(PlatformError::not_found(bad))) << bad;
  }
}

}  // namespace
}  // namespace tovrin::platform_windows
