// Startup entries, installed programs and registry reading, against the Wine prefix's registry.
#include <gtest/gtest.h>

#include <algorithm>

#include "install_date.hpp"
#include "registry.hpp"
#include "support.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::platform_windows {
namespace {

using core::PlatformError;
using core::StartupEntry;
using testing::ScratchKey;

// Run holds the startup commands; the same-named values under StartupApproved\Run hold the state
// data that enabled is read from.
const std::wstring kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kApproved =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

TEST(RegistryValues, TextAndNumbersAreReadByType) {
  ScratchKey key(HKEY_CURRENT_USER, L"Software\\TovrinTest\\Values");
  key.text(L"", L"default");
  key.text(L"expand", L"%LOCALAPPDATA%\\Tool", REG_EXPAND_SZ);
  // Five wide characters: a, NUL, b, NUL and the literal's own terminator, giving the double NUL
  // that ends a REG_MULTI_SZ.
  key.set(L"multi", REG_MULTI_SZ, L"a\0b\0", 5 * sizeof(wchar_t));
  std::wstring long_text(5000, L'x');
  key.text(L"long", long_text);
  const std::uint64_t qword = 1;
  // Eight bytes stored under REG_DWORD, which read_number must refuse rather than read four of.
  key.set(L"qword", REG_DWORD, &qword, 8);
  key.set(L"binary", REG_BINARY, "\1\0\0\0", 4);

  auto k = open_key(HKEY_CURRENT_USER, L"Software\\TovrinTest\\Values", KEY_READ);
  ASSERT_TRUE(k);
  EXPECT_EQ(read_text(k->get(), L""), "default");
  // REG_EXPAND_SZ text comes back as stored, with the variable unexpanded.
  EXPECT_EQ(read_text(k->get(), L"expand"), "%LOCALAPPDATA%\\Tool");
  // The strings of a REG_MULTI_SZ are joined by newlines, with none after the last.
  EXPECT_EQ(read_text(k->get(), L"multi"), "a\nb");
  // A 5000-character value is read whole.
  EXPECT_EQ(read_text(k->get(), L"long")->size(), 5000u);
  // Each failure carries its own Win32 code: wrong size, wrong type, no such value.
  EXPECT_EQ(read_number(k->get(), L"qword"), std::unexpected(ERROR_INVALID_DATA));
  EXPECT_EQ(read_number(k->get(), L"binary"), std::unexpected(ERROR_BAD_FILE_TYPE));
  EXPECT_EQ(read_number(k->get(), L"missing"), std::unexpected(ERROR_FILE_NOT_FOUND));
  // Removes the whole test tree, as the values were written under a key of its own.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TovrinTest");
}

// The Run keys are shared with other test programs of the build, so these tests use names of
// their own and look only at those.
const std::vector<std::wstring> kNames{
    L"TovrinTestChat",    L"TovrinTestOdd:Run:Name", L"", L"TovrinTestNumber", L"TovrinTestGhost",
    L"TovrinTestUpdater", L"TovrinTestOddType"};

// Scratch values of the kNames names under Run and StartupApproved\Run in both hives; the pipe
// name points at no server, so the helper service cannot be reached.
class StartupTest : public ::testing::Test {
 protected:
  // Keeps only the unnamed default value and names starting "TovrinTest", as other programs'
  // entries may share the Run keys.
  std::vector<StartupEntry> ours() const {
    auto all = platform_.startup_entries();
    EXPECT_TRUE(all);
    std::vector<StartupEntry> out;
    for (const auto& e : *all) {
      if (e.name.empty() || e.name.starts_with("TovrinTest")) out.push_back(e);
    }
    return out;
  }
  // The enabled flag of the entry with this id, or nullopt when no entry has it.
  std::optional<bool> enabled(const std::string& id) const {
    for (const auto& e : ours()) {
      if (e.id == id) return e.enabled;
    }
    return std::nullopt;
  }

  testing::ScratchValues user_run_{HKEY_CURRENT_USER, kRun, kNames};
  testing::ScratchValues user_state_{HKEY_CURRENT_USER, kApproved, kNames};
  testing::ScratchValues machine_run_{HKEY_LOCAL_MACHINE, kRun, kNames};
  testing::ScratchValues machine_state_{HKEY_LOCAL_MACHINE, kApproved, kNames};
  WindowsPlatform platform_{WindowsPlatformOptions{.pipe_name = R"(\\.\pipe\tovrin-test-absent)"}};
};

// ids are "HKCU:Run:" or "HKLM:Run:" plus the value name; state data 0x07 reads as disabled, 0x06
// and empty data as enabled, and an entry with no state value as enabled.
TEST_F(StartupTest, UserEntriesFirstWithTheirStateBits) {
  machine_run_.text(L"TovrinTestChat", L"C:\\chat.exe");
  user_run_.text(L"TovrinTestChat", L"C:\\chat.exe --user");
  user_run_.text(L"TovrinTestOdd:Run:Name", L"x");
  user_run_.text(L"", L"default value");
  const DWORD five = 5;
  // A REG_DWORD command is still listed as an entry.
  user_run_.set(L"TovrinTestNumber", REG_DWORD, &five, sizeof five);
  user_state_.set(L"TovrinTestChat", REG_BINARY, "\x07", 1);
  user_state_.set(L"TovrinTestOdd:Run:Name", REG_BINARY, "\x06", 1);
  user_state_.set(L"", REG_BINARY, "", 0);
  user_state_.set(L"TovrinTestGhost", REG_BINARY, "\x03", 1);  // no Run value: not listed

  auto entries = ours();
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& e : entries) got.emplace_back(e.id, e.enabled);
  ASSERT_EQ(got.size(), 5u);
  // Only the order within a hive is the registry's own, so all but the last entry are sorted; the
  // last must be the HKLM one, since user entries come first.
  std::sort(got.begin(), got.end() - 1);  // the registry's own order within a hive
  EXPECT_EQ(got,
            (std::vector<std::pair<std::string, bool>>{{"HKCU:Run:", true},
                                                       {"HKCU:Run:TovrinTestChat", false},
                                                       {"HKCU:Run:TovrinTestNumber", true},
                                                       {"HKCU:Run:TovrinTestOdd:Run:Name", true},
                                                       {"HKLM:Run:TovrinTestChat", true}}));
  EXPECT_TRUE(entries.back().machine);
  EXPECT_EQ(entries.back().name, "TovrinTestChat");
  EXPECT_FALSE(entries.front().machine);
  // No publisher is reported for the user's default-value entry.
  EXPECT_FALSE(entries.front().publisher);
}

TEST_F(StartupTest, SwitchingAUserEntryWritesTwelveBytesAndReadsBack) {
  // A value name holding colons: the id's name part is everything after the "HKCU:Run:" prefix.
  const std::string id = "HKCU:Run:TovrinTestOdd:Run:Name";
  user_run_.text(L"TovrinTestOdd:Run:Name", L"x");
  ASSERT_TRUE(platform_.set_startup_enabled(id, false));
  EXPECT_EQ(enabled(id), false);
  auto off = user_state_.raw(L"TovrinTestOdd:Run:Name");
  ASSERT_TRUE(off);
  ASSERT_EQ(off->size(), 12u);
  // Disabling writes 0x03 and three zeros, then an 8-byte little-endian FILETIME, rebuilt below
  // from its highest byte down.
  EXPECT_EQ(off->substr(0, 4), std::string("\x03\0\0\0", 4));
  std::uint64_t when = 0;
  for (int i = 7; i >= 0; --i) when = (when << 8) | static_cast<unsigned char>((*off)[4 + i]);
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  std::uint64_t now_v = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  EXPECT_LE(when, now_v);
  // The time must lie within the last 600 seconds, that is 600 × 10,000,000 ticks of 100 ns.
  EXPECT_GT(when, now_v - 600ULL * 10000000ULL);

  ASSERT_TRUE(platform_.set_startup_enabled(id, true));
  EXPECT_EQ(enabled(id), true);
  // Enabling writes 0x02 and eleven zero bytes, with no time.
  EXPECT_EQ(user_state_.raw(L"TovrinTestOdd:Run:Name"),
            std::string("\x02\0\0\0\0\0\0\0\0\0\0\0", 12));
}

TEST_F(StartupTest, BadIdsAndMissingEntriesChangeNothing) {
  user_run_.text(L"TovrinTestChat", L"x");
  bool state_key_before = user_state_.exists();
  // The hive prefix is case-sensitive, so a lowercase one is not_found naming the whole id; a
  // known prefix with no Run value is not_found naming just the value.
  EXPECT_EQ(platform_.set_startup_enabled("hkcu:Run:TovrinTestChat", false),
            std::unexpected(PlatformError::not_found("hkcu:Run:TovrinTestChat")));
  EXPECT_EQ(platform_.set_startup_enabled("HKCU:Run:TovrinTestGhost", false),
            std::unexpected(PlatformError::not_found("TovrinTestGhost")));
  // A value of a type outside the standard ones is no entry: not listed, not switched.
  user_run_.set(L"TovrinTestOddType", 0x100, "x", 1);
  EXPECT_EQ(enabled("HKCU:Run:TovrinTestOddType"), std::nullopt);
  EXPECT_EQ(platform_.set_startup_enabled("HKCU:Run:TovrinTestOddType", false),
            std::unexpected(PlatformError::not_found("TovrinTestOddType")));
  EXPECT_FALSE(user_state_.raw(L"TovrinTestChat"));
  EXPECT_FALSE(user_state_.raw(L"TovrinTestGhost"));
  EXPECT_FALSE(user_state_.raw(L"TovrinTestOddType"));
  // None of the failed calls wrote a state value, and the state key's existence is unchanged.
  EXPECT_EQ(user_state_.exists(), state_key_before);
}

TEST_F(StartupTest, MachineEntriesNeedTheHelperService) {
  machine_run_.text(L"TovrinTestUpdater", L"x");
  // HKLM entries change only through the helper service; with its pipe absent the call is
  // needs_admin and no state is written.
  EXPECT_EQ(platform_.set_startup_enabled("HKLM:Run:TovrinTestUpdater", false),
            std::unexpected(PlatformError::needs_admin()));
  EXPECT_FALSE(machine_state_.raw(L"TovrinTestUpdater"));
}

// Fixture for installed_apps(), which reads the native and Wow6432Node Uninstall keys of HKLM and
// the user's Uninstall key.
class InstalledAppsTest : public ::testing::Test {
 protected:
  static std::wstring uninstall(const wchar_t* sub) {
    return std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + sub;
  }
  static std::wstring uninstall32(const wchar_t* sub) {
    return std::wstring(L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
           sub;
  }
  // Keeps names containing "Tovrin Test", the marker of this test's entries.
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
    // Subtracts whole days of 864,000,000,000 ticks of 100 ns from the current UTC time and
    // formats the day as eight digits; a negative count gives a future day.
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER v{{now.dwLowDateTime, now.dwHighDateTime}};
    v.QuadPart -= static_cast<ULONGLONG>(days) * 864000000000ULL;
    FILETIME then{v.LowPart, v.HighPart};
    SYSTEMTIME st;
    FileTimeToSystemTime(&then, &st);
    wchar_t buf[16];
    swprintf(buf, 16, L"%04u%02u%02u", st.wYear, st.wMonth, st.wDay);
    return buf;
  }

  WindowsPlatform platform_;
};

// Names and publishers are trimmed, so the native "  Tovrin Test Foo \t" and the 32-bit "Tovrin
// Test Foo" are one name and only the first, with Native Co, is kept.
TEST_F(InstalledAppsTest, FirstEntryOfANameWinsAcrossTheThreeSources) {
  ScratchKey native(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestA"));
  native.text(L"DisplayName", L"  Tovrin Test Foo \t");
  native.text(L"Publisher", L"  Native Co ");
  // A padded eight-digit date three days back gives an age of 3 days.
  native.text(L"InstallDate", L" " + date_days_ago(3) + L" ");
  native.text(L"UninstallString", L"x");
  ScratchKey wow(HKEY_LOCAL_MACHINE, uninstall32(L"TovrinTestB"));
  wow.text(L"DisplayName", L"Tovrin Test Foo");
  wow.text(L"Publisher", L"32-bit Co");
  wow.text(L"UninstallString", L"x");
  ScratchKey lower(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestC"));
  lower.text(L"DisplayName", L"tovrin Test foo");  // another name: case counts
  // A publisher of blanks becomes an empty string, not nullopt.
  lower.text(L"Publisher", L"   ");
  lower.text(L"UninstallString", L"x");
  ScratchKey user(HKEY_CURRENT_USER, uninstall(L"TovrinTestD"));
  user.text(L"DisplayName", L"Tovrin Test User App");
  // A dashed date gives no age, and no Publisher value gives nullopt.
  user.text(L"InstallDate", L"2024-01-15");
  user.text(L"UninstallString", L"x");

  auto apps = ours();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0], (core::InstalledApp{"Tovrin Test Foo", "Native Co", 3u}));
  EXPECT_EQ(apps[1], (core::InstalledApp{"Tovrin Test User App", std::nullopt, std::nullopt}));
  // "tovrin Test foo" has no "Tovrin Test" in it, so look it up directly.
  auto all = *platform_.installed_apps();
  auto it = std::find_if(all.begin(), all.end(),
                         [](const auto& a) { return a.name == "tovrin Test foo"; });
  ASSERT_NE(it, all.end());
  EXPECT_EQ(it->publisher, "");
}

TEST_F(InstalledAppsTest, HiddenPartsAndEntriesWithoutUninstallAreLeftOut) {
  // Left out for SystemComponent 1.
  ScratchKey system(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestSys"));
  system.text(L"DisplayName", L"Tovrin Test System");
  system.text(L"UninstallString", L"x");
  system.number(L"SystemComponent", 1);
  // Left out for having a ParentKeyName.
  ScratchKey child(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestChild"));
  child.text(L"DisplayName", L"Tovrin Test Update");
  child.text(L"UninstallString", L"x");
  child.text(L"ParentKeyName", L"TovrinTestSys");
  // Left out for having no UninstallString.
  ScratchKey no_uninstall(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestNoUn"));
  no_uninstall.text(L"DisplayName", L"Tovrin Test Orphan");
  // A name that is blank after trimming leaves the entry out.
  ScratchKey blank(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestBlank"));
  blank.text(L"DisplayName", L"   ");
  blank.text(L"UninstallString", L"x");
  ScratchKey shown(HKEY_LOCAL_MACHINE, uninstall(L"TovrinTestShown"));
  shown.text(L"DisplayName", L"Tovrin Test Shown");
  shown.text(L"UninstallString", L"x");
  // SystemComponent 0 does not hide the entry.
  shown.number(L"SystemComponent", 0);
  // A future install date gives no age, as the expected nullopt shows.
  shown.text(L"InstallDate", date_days_ago(-1));  // tomorrow

  auto apps = ours();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0], (core::InstalledApp{"Tovrin Test Shown", std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace tovrin::platform_windows
