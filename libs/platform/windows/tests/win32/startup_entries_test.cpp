// Startup entries against the Wine prefix's registry.
#include <gtest/gtest.h>

#include <algorithm>

#include "support.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::platform_windows {
namespace {

using core::PlatformError;
using core::StartupEntry;

// Run lists the commands; the same-named values under StartupApproved\Run hold the state that
// enabled is read from.
const std::wstring kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kApproved =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The Run keys are shared with other test programs of the build, so these tests use names of
// their own and look only at those.
const std::vector<std::wstring> kNames{
    L"TovrinTestChat",    L"TovrinTestOdd:Run:Name", L"", L"TovrinTestNumber", L"TovrinTestGhost",
    L"TovrinTestUpdater", L"TovrinTestOddType"};

// Scratch values named in kNames under both keys in both hives, and a pipe name no server answers,
// so the helper service is unreachable.
class StartupTest : public ::testing::Test {
 protected:
  // Keeps only the default value and names beginning "TovrinTest", because the shared Run keys may
  // hold other programs' entries.
  std::vector<StartupEntry> ours() const {
    auto all = platform_.startup_entries();
    EXPECT_TRUE(all);
    std::vector<StartupEntry> out;
    for (const auto& e : *all) {
      if (e.name.empty() || e.name.starts_with("TovrinTest")) out.push_back(e);
    }
    return out;
  }
  // nullopt means no listed entry has this id.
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

// Expected ids join the hive, "Run" and the value name; state byte 0x07 reads as disabled, 0x06
// and zero-length data as enabled, and an entry without a state value as enabled.
TEST_F(StartupTest, UserEntriesFirstWithTheirStateBits) {
  machine_run_.text(L"TovrinTestChat", L"C:\\chat.exe");
  user_run_.text(L"TovrinTestChat", L"C:\\chat.exe --user");
  user_run_.text(L"TovrinTestOdd:Run:Name", L"x");
  user_run_.text(L"", L"default value");
  const DWORD five = 5;
  // A REG_DWORD command is listed like a text one.
  user_run_.set(L"TovrinTestNumber", REG_DWORD, &five, sizeof five);
  user_state_.set(L"TovrinTestChat", REG_BINARY, "\x07", 1);
  user_state_.set(L"TovrinTestOdd:Run:Name", REG_BINARY, "\x06", 1);
  user_state_.set(L"", REG_BINARY, "", 0);
  user_state_.set(L"TovrinTestGhost", REG_BINARY, "\x03", 1);  // no Run value: not listed

  auto entries = ours();
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& e : entries) got.emplace_back(e.id, e.enabled);
  ASSERT_EQ(got.size(), 5u);
  // Only the order within a hive is the registry's own, so the last element, the HKLM entry after
  // all user ones, stays out of the sort.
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
  // publisher is empty for the user's default-value entry.
  EXPECT_FALSE(entries.front().publisher);
}

TEST_F(StartupTest, SwitchingAUserEntryWritesTwelveBytesAndReadsBack) {
  // The id keeps the colons of the value name after the "HKCU:Run:" prefix.
  const std::string id = "HKCU:Run:TovrinTestOdd:Run:Name";
  user_run_.text(L"TovrinTestOdd:Run:Name", L"x");
  ASSERT_TRUE(platform_.set_startup_enabled(id, false));
  EXPECT_EQ(enabled(id), false);
  auto off = user_state_.raw(L"TovrinTestOdd:Run:Name");
  ASSERT_TRUE(off);
  ASSERT_EQ(off->size(), 12u);
  EXPECT_EQ(off->substr(0, 4), std::string("\x03\0\0\0", 4));
  std::uint64_t when = 0;
  // Bytes 4 to 11 are read as a little-endian 64-bit FILETIME.
  for (int i = 7; i >= 0; --i) when = (when << 8) | static_cast<unsigned char>((*off)[4 + i]);
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  std::uint64_t now_v = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  EXPECT_LE(when, now_v);
  // Written within the last ten minutes: 600 seconds at 10,000,000 ticks per second.
  EXPECT_GT(when, now_v - 600ULL * 10000000ULL);

  ASSERT_TRUE(platform_.set_startup_enabled(id, true));
  EXPECT_EQ(enabled(id), true);
  // Enabling leaves 0x02 and eleven zeros, clearing the time.
  EXPECT_EQ(user_state_.raw(L"TovrinTestOdd:Run:Name"),
            std::string("\x02\0\0\0\0\0\0\0\0\0\0\0", 12));
}

TEST_F(StartupTest, BadIdsAndMissingEntriesChangeNothing) {
  user_run_.text(L"TovrinTestChat", L"x");
  bool state_key_before = user_state_.exists();
  // "hkcu" is not taken for "HKCU", and the whole id is reported; with a known prefix, only the
  // value name is.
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
  // The failed calls wrote no state value and neither created nor removed the state key.
  EXPECT_EQ(user_state_.exists(), state_key_before);
}

TEST_F(StartupTest, MachineEntriesNeedTheHelperService) {
  machine_run_.text(L"TovrinTestUpdater", L"x");
  // With the helper pipe absent, an HKLM change is needs_admin and the machine state value stays
  // unwritten.
  EXPECT_EQ(platform_.set_startup_enabled("HKLM:Run:TovrinTestUpdater", false),
            std::unexpected(PlatformError::needs_admin()));
  EXPECT_FALSE(machine_state_.raw(L"TovrinTestUpdater"));
}

}  // namespace
}  // namespace tovrin::platform_windows
