// Drives and installed programs, against Wine's own drives and the prefix's registry.
#include <gtest/gtest.h>

#include <algorithm>

#include "support.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::platform_windows {
namespace {

using test_support::ScopedEnv;
using testing::ScratchKey;

// The system drive is matched against SystemDrive without regard to case, and only as a bare
// letter and colon. Unset falls back to "C:", while "C:\" matches no drive.
TEST(Drives, FixedDrivesWithTheSystemDriveMarked) {
  WindowsPlatform platform;
  auto marked = [&](std::optional<std::string> system_drive) {
    // std::nullopt removes the variable for the lambda's scope. The drive list is read while the
    // value applies.
    ScopedEnv env("SystemDrive", system_drive);
    std::vector<std::string> out;
    auto drives = platform.drives();
    // The result is dereferenced unchecked, so a failing drives() ends the test here.
    for (const auto& d : *drives) {
      EXPECT_GT(d.total_bytes, 0u) << d.letter;
      if (d.is_system) out.push_back(d.letter);
    }
    return out;
  };
  EXPECT_EQ(marked(std::nullopt), std::vector<std::string>{"C:"});
  EXPECT_EQ(marked("c:"), std::vector<std::string>{"C:"});
  EXPECT_EQ(marked("C:\\"), std::vector<std::string>{});
  auto drives = *platform.drives();
  ASSERT_FALSE(drives.empty());
  // C: comes first in the list.
  EXPECT_EQ(drives[0].letter, "C:");
}

class InstalledAppsTest : public ::testing::Test {
 protected:
  // Uninstall key path in the registry's native view.
  static std::wstring uninstall(const wchar_t* sub) {
    return std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + sub;
  }
  // The same path under Wow6432Node, where 32-bit programs register.
  static std::wstring uninstall32(const wchar_t* sub) {
    return std::wstring(L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
           sub;
  }
  // Keeps only entries whose name holds "Tovrin Test" with that exact case. This hides whatever
  // else is installed in the prefix and also hides the lowercase test entry.
  std::vector<core::InstalledApp> ours() const {
    auto all = platform_.installed_apps();
    EXPECT_TRUE(all);
    std::vector<core::InstalledApp> out;
    for (const auto& a : *all) {
      if (a.name.find("Tovrin Test") != std::string::npos) out.push_back(a);
    }
    return out;
  }
  // Today as the operation counts it, in YYYYMMDD.
  static std::wstring date_days_ago(int days) {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER v{{now.dwLowDateTime, now.dwHighDateTime}};
    // One day is 86400 seconds of 10,000,000 ticks of 100 ns each, which is 864000000000. A
    // negative days value moves the date into the future.
    v.QuadPart -= static_cast<ULONGLONG>(days) * 864000000000ULL;
    FILETIME then{v.LowPart, v.HighPart};
    SYSTEMTIME st;
    // FileTimeToSystemTime gives UTC fields, so the date is the UTC day.
    FileTimeToSystemTime(&then, &st);
    wchar_t buf[16];
    swprintf(buf, 16, L"%04u%02u%02u", st.wYear, st.wMonth, st.wDay);
    return buf;
  }

  WindowsPlatform platform_;
};

// Four scratch keys: the HKLM native view, the HKLM 32-bit view, HKLM native again with another
// case, and HKCU.
TEST_F(InstalledAppsTest, FirstEntryOfANameWinsAcrossTheThreeSources) {
  ScratchKey native(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestA"));
  // Spaces and tabs around the name and publisher are trimmed before names are compared.
  native.text(L"DisplayName", L"  Tovrin Test Foo \t");
  native.text(L"Publisher", L"  Native Co ");
  // A padded eight-digit date three days back becomes an age of 3 days.
  native.text(L"InstallDate", L" " + date_days_ago(3) + L" ");
  native.text(L"UninstallString", L"x");
  ScratchKey wow(HKEY_LOCAL_MACHINE, uninstall32(L"TovrinTestB"));
  // The same trimmed name as the native entry, so this later entry is dropped along with its
  // publisher.
  wow.text(L"DisplayName", L"Tovrin Test Foo");
  wow.text(L"Publisher", L"32-bit Co");
  wow.text(L"UninstallString", L"x");
  ScratchKey lower(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestC"));
  lower.text(L"DisplayName", L"tovrin Test foo");  // another name: case counts
  // A publisher of spaces only trims to "", which stays distinct from an absent publisher
  // (std::nullopt).
  lower.text(L"Publisher", L"   ");
  lower.text(L"UninstallString", L"x");
  ScratchKey user(HKEY_CURRENT_USER, uninstall(L"TovrinTestD"));
  user.text(L"DisplayName", L"Tovrin Test User App");
  // A date not in the eight-digit form gives no age.
  user.text(L"InstallDate", L"2024-01-15");
  user.text(L"UninstallString", L"x");

  auto apps = ours();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0], (core::InstalledApp{"Tovrin Test Foo", "Native Co", 3u}));
  // The user entry has no publisher and an unreadable date, so both fields are std::nullopt.
  EXPECT_EQ(apps[1], (core::InstalledApp{"Tovrin Test User App", std::nullopt, std::nullopt}));
  // "tovrin Test foo" has no "Tovrin Test" in it, so look it up directly.
  auto all = *platform_.installed_apps();
  auto it = std::find_if(all.begin(), all.end(),
                         [](const auto& a) { return a.name == "tovrin Test foo"; });
  ASSERT_NE(it, all.end());
  EXPECT_EQ(it->publisher, "");
}

// Entries are left out for SystemComponent 1, a ParentKeyName, a missing UninstallString, or a
// name that trims to empty.
TEST_F(InstalledAppsTest, HiddenPartsAndEntriesWithoutUninstallAreLeftOut) {
  ScratchKey system(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestSys"));
  system.text(L"DisplayName", L"Tovrin Test System");
  system.text(L"UninstallString", L"x");
  system.number(L"SystemComponent", 1);
  ScratchKey child(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestChild"));
  child.text(L"DisplayName", L"Tovrin Test Update");
  child.text(L"UninstallString", L"x");
  child.text(L"ParentKeyName", L"TovrinTestSys");
  ScratchKey no_uninstall(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestNoUn"));
  no_uninstall.text(L"DisplayName", L"Tovrin Test Orphan");
  ScratchKey blank(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestBlank"));
  blank.text(L"DisplayName", L"   ");
  blank.text(L"UninstallString", L"x");
  ScratchKey shown(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestShown"));
  shown.text(L"DisplayName", L"Tovrin Test Shown");
  shown.text(L"UninstallString", L"x");
  // SystemComponent 0 does not hide an entry.
  shown.number(L"SystemComponent", 0);
  shown.text(L"InstallDate", date_days_ago(-1));  // tomorrow

  auto apps = ours();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0], (core::InstalledApp{"Tovrin Test Shown", std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace tovrin::platform_windows
