/*
 * Checks the fixed display text of each PlatformError kind, and that enum values and their wire
 * names convert both ways.
 */
#include "tovrin/core/platform_error.hpp"

#include <gtest/gtest.h>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::core {
namespace {

TEST(PlatformError, DisplayTexts) {
  EXPECT_EQ(PlatformError::not_found("Foo").display(), "item not found: Foo");
  EXPECT_EQ(PlatformError::not_supported().display(), "not supported on this platform");
  EXPECT_EQ(PlatformError::os("Access is denied. (os error 5)").display(),
            "os error: Access is denied. (os error 5)");
  EXPECT_EQ(PlatformError::needs_admin().display(), "needs administrator rights");
}

TEST(PlatformNames, WireNamesRoundTripInDeclarationOrder) {
  // The SystemPage count is pinned at 27, so adding or removing a page fails here until this
  // number changes too.
  EXPECT_EQ(base::enum_count<SystemPage>(), 27u);
  EXPECT_EQ(base::enum_name(SystemPage::windows_update), "windows_update");
  EXPECT_EQ(base::enum_name(SystemPage::microphone), "microphone");
  EXPECT_EQ(base::enum_name(Site::speedtest), "speedtest");
  for (auto page : base::enum_values<SystemPage>()) {
    EXPECT_EQ(base::enum_from_name<SystemPage>(base::enum_name(page)), page);
  }
  // Name lookups are exact: a capital letter or a trailing space gives no value rather than a near
  // match.
  EXPECT_FALSE(base::enum_from_name<SystemPage>("Windows_update"));
  EXPECT_FALSE(base::enum_from_name<CleanArea>("user_temp "));
  EXPECT_EQ(base::enum_from_name<CleanArea>("crash_dumps"), CleanArea::crash_dumps);
  // Each name is wrapped in backticks and the names are joined with a comma and a space.
  EXPECT_EQ(base::quoted_names(base::EnumNames<Browser>::names), "`chrome`, `edge`");
}

}  // namespace
}  // namespace tovrin::core
