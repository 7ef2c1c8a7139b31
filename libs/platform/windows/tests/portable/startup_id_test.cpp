/*
 * Checks how a startup id is parsed. The scope must be exactly "HKCU" or "HKLM" followed by "Run",
 * and machine is set only for HKLM. Everything after the first "Run:" becomes the name, even when
 * it is empty. Any other input is not_found carrying the whole input.
 */
#include "startup_id.hpp"

#include <gtest/gtest.h>

namespace tovrin::platform_windows {
namespace {

using core::PlatformError;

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
