// Cleaning areas and browser profiles on Wine's own file system.
#include <gtest/gtest.h>

#include <fstream>

#include "support.hpp"
#include "tovrin/core/probe_runner.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::platform_windows {
namespace {

using core::AreaSize;
using core::CleanArea;
using core::PlatformError;
using test_support::TempDir;
using testing::dated_file;
namespace fs = std::filesystem;

// Seconds in one day. dated_file takes a file's age in these units, and files count as old only
// past one day.
constexpr double kDay = 86400;

// Gives each test its own temporary home and points LOCALAPPDATA at its AppData\Local for the
// test's lifetime. The members must stay in this order: local_ is built from home_, and env_ from
// local_.
class LocalData : public ::testing::Test {
 protected:
  // The non-ASCII prefix makes every path wide, so the platform's wide-path handling is exercised.
  TempDir home_{"tovrin-профіль-"};
  fs::path local_ = home_.path() / "AppData" / "Local";
  testing::ScopedWideEnv env_{L"LOCALAPPDATA", local_.wstring()};
  WindowsPlatform platform_;
};

// Ages decide what counts. 2 days and one day plus 60 seconds are old; one day minus 60 seconds
// and an hour in the future are not. So user_temp is 100 + 20 = 120 bytes in 2 files, nested
// folders included.
TEST_F(LocalData, OldFilesAreMeasuredAndDeletedFoldersStay) {
  dated_file(local_ / "Temp" / "old.tmp", std::string(100, 'x'), 2 * kDay);
  dated_file(local_ / "Temp" / "sub" / "деталі.log", std::string(20, 'x'), kDay + 60);
  dated_file(local_ / "Temp" / "fresh.tmp", "new", kDay - 60);
  dated_file(local_ / "Temp" / "future.tmp", "later", -3600);
  dated_file(local_ / "CrashDumps" / "app.dmp", std::string(7, 'x'), 30 * kDay);

  EXPECT_EQ(platform_.area_size(CleanArea::user_temp), (AreaSize{120, 2}));
  EXPECT_EQ(platform_.area_size(CleanArea::crash_dumps), (AreaSize{7, 1}));
  // With no browser cache folders present, the area measures zero rather than failing.
  EXPECT_EQ(platform_.area_size(CleanArea::browser_cache), (AreaSize{0, 0}));

  // Cleaning reports what it removed, the same 120 bytes in 2 files. It leaves folders, including
  // the emptied "sub", and keeps every file that is too young.
  EXPECT_EQ(platform_.clean_area(CleanArea::user_temp), (AreaSize{120, 2}));
  EXPECT_FALSE(fs::exists(local_ / "Temp" / "old.tmp"));
  EXPECT_TRUE(fs::exists(local_ / "Temp" / "sub"));
  EXPECT_TRUE(fs::exists(local_ / "Temp" / "fresh.tmp"));
  EXPECT_TRUE(fs::exists(local_ / "Temp" / "future.tmp"));
  EXPECT_EQ(platform_.area_size(CleanArea::user_temp), (AreaSize{0, 0}));
}

TEST_F(LocalData, ReadOnlyAndOpenFilesAreCountedAndReadOnlyOnesDeleted) {
  auto readonly = local_ / "CrashDumps" / "readonly.dmp";
  dated_file(readonly, "abcd", 2 * kDay);
  // A read-only attribute must not stop deletion: the file is measured and removed.
  SetFileAttributesW(readonly.c_str(), FILE_ATTRIBUTE_READONLY);
  auto held = local_ / "CrashDumps" / "held.dmp";
  dated_file(held, "12", 2 * kDay);
  // A share mode of 0 locks the file against every other open, including deletion, until
  // CloseHandle.
  HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  // Measuring still sees both files, 4 + 2 = 6 bytes, since only deleting is blocked.
  EXPECT_EQ(platform_.area_size(CleanArea::crash_dumps), (AreaSize{6, 2}));
  auto cleaned = platform_.clean_area(CleanArea::crash_dumps);
  // The handle is closed before the asserts, so a failed ASSERT cannot leave the file locked for
  // the temporary folder's removal.
  CloseHandle(h);
  ASSERT_TRUE(cleaned);
  EXPECT_FALSE(fs::exists(readonly));
  // The file held without sharing cannot go; it is skipped, not counted.
  EXPECT_EQ(*cleaned, (AreaSize{4, 1}));
  EXPECT_TRUE(fs::exists(held));
}

// Levels 1 to 13 each hold a one-byte old file in a single-letter folder, "b" through "n". The
// walk reaches only the first 12, giving 12 bytes in 12 files.
TEST_F(LocalData, TheWalkGoesTwelveLevelsDown) {
  fs::path folder = local_ / "Temp";
  for (int level = 1; level <= 13; ++level) {
    folder /= std::string(1, static_cast<char>('a' + level));
    dated_file(folder / "f.tmp", "x", 2 * kDay);
  }
  EXPECT_EQ(platform_.area_size(CleanArea::user_temp), (AreaSize{12, 12}));
  EXPECT_EQ(platform_.clean_area(CleanArea::user_temp), (AreaSize{12, 12}));
  // The thirteenth level's file is neither counted nor deleted.
  EXPECT_TRUE(fs::exists(folder / "f.tmp"));
}

TEST_F(LocalData, FilesBeyondTheOldPathLimitAreMeasured) {
  fs::path folder = local_ / "Temp";
  // Eight 40-character folders take the path past the old 260-character limit.
  for (int level = 1; level <= 8; ++level) folder /= std::string(40, 'a');
  ASSERT_GT(folder.wstring().size(), 260u);
  dated_file(folder / "f.tmp", "xyz", 2 * kDay);
  EXPECT_EQ(platform_.area_size(CleanArea::user_temp), (AreaSize{3, 1}));
  // Wine cannot name the final path of such a folder, so it is deleted only on Windows.
}

// Caches are gathered from every Chrome and Edge profile folder: Cache, GPUCache and Code Cache,
// nested files included.
TEST_F(LocalData, BrowserCachesOfProfiles) {
  auto chrome = local_ / "Google" / "Chrome" / "User Data";
  dated_file(chrome / "Default" / "Cache" / "Cache_Data" / "data_1", std::string(10, 'x'),
             3 * kDay);
  dated_file(chrome / "Profile 1" / "GPUCache" / "data_0", std::string(5, 'x'), 3 * kDay);
  // Files under the guest profile are left out: 10 + 5 + 1 = 16 bytes in 3 files, without its 50.
  dated_file(chrome / "Guest Profile" / "GPUCache" / "data_0", std::string(50, 'x'), 3 * kDay);
  dated_file(local_ / "Microsoft" / "Edge" / "User Data" / "Default" / "Code Cache" / "js" / "f",
             std::string(1, 'x'), 3 * kDay);
  EXPECT_EQ(platform_.area_size(CleanArea::browser_cache), (AreaSize{16, 3}));
}

TEST_F(LocalData, LinksInsideAnAreaAreNotFollowed) {
  TempDir outside;
  dated_file(outside.path() / "precious.txt", "keep", 30 * kDay);
  dated_file(local_ / "Temp" / "junk.tmp", "j", 30 * kDay);
  auto link = local_ / "Temp" / "link";
  // Both flags let an unprivileged process make a directory link where the system allows it.
  // Otherwise the test is skipped rather than failed.
  if (!CreateSymbolicLinkW(
          link.c_str(), outside.path().c_str(),
          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "this system cannot make symbolic links (error " << GetLastError() << ")";
  }
  // Only junk.tmp, 1 byte, is removed. The link is not walked, so the old file it points at is
  // kept.
  EXPECT_EQ(platform_.clean_area(CleanArea::user_temp), (AreaSize{1, 1}));
  EXPECT_TRUE(fs::exists(outside.path() / "precious.txt"));

  // A crash-dump folder that is itself a link is no area at all.
  auto dumps = local_ / "CrashDumps";
  // This time a missing link is a failure, since the first link already proved that links can be
  // made here.
  ASSERT_TRUE(CreateSymbolicLinkW(
      dumps.c_str(), outside.path().c_str(),
      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
  EXPECT_EQ(platform_.area_size(CleanArea::crash_dumps), (AreaSize{0, 0}));
  EXPECT_EQ(platform_.clean_area(CleanArea::crash_dumps), (AreaSize{0, 0}));
  EXPECT_TRUE(fs::exists(outside.path() / "precious.txt"));
}

// Tried in turn: LOCALAPPDATA unset, set to a relative path, and set to the home folder. Each
// makes measuring, cleaning and reading profiles return not_supported.
TEST_F(LocalData, AnUnusableLocalAppDataIsNotSupported) {
  for (std::optional<std::wstring> value :
       {std::optional<std::wstring>{}, std::optional<std::wstring>{L"AppData\\Local"},
        std::optional<std::wstring>{home_.path().wstring()}}) {
    // The inner scope overrides the fixture's value only for this pass of the loop.
    testing::ScopedWideEnv env(L"LOCALAPPDATA", value);
    EXPECT_EQ(platform_.area_size(CleanArea::user_temp),
              std::unexpected(PlatformError::not_supported()));
    EXPECT_EQ(platform_.clean_area(CleanArea::crash_dumps),
              std::unexpected(PlatformError::not_supported()));
    EXPECT_EQ(platform_.browser_profiles(), std::unexpected(PlatformError::not_supported()));
  }
}

TEST_F(LocalData, BrowserProfilesAreReadFromDisk) {
  // With no browser folders at all, the result is an empty list, not an error.
  EXPECT_EQ(platform_.browser_profiles(), std::vector<core::BrowserProfile>{});
  const std::string id(32, 'k');
  auto profile = local_ / "Microsoft" / "Edge" / "User Data" / "Profile 3";
  fs::create_directories(profile / "Extensions" / id / "2.0_0");
  // Writes a Preferences file that lists the extension with location 6 and a search URL whose host
  // has capitals.
  std::ofstream(profile / "Preferences", std::ios::binary)
      << R"({"extensions":{"settings":{")" << id
      << R"(":{"location":6}}},"default_search_provider_data":{"template_url_data":{"url":"https://Find.Example/?q={searchTerms}"}}})";
  std::ofstream(profile / "Extensions" / id / "2.0_0" / "manifest.json", std::ios::binary)
      << R"({"name":"Coupons","permissions":["<all_urls>"]})";
  // The browser holds its files open while it runs.
  HANDLE h = CreateFileW((profile / "Preferences").c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  // Read while another handle holds the file open for reading, writing and deletion, so reading
  // must share all three.
  auto profiles = platform_.browser_profiles();
  CloseHandle(h);
  ASSERT_TRUE(profiles);
  ASSERT_EQ(profiles->size(), 1u);
  EXPECT_EQ((*profiles)[0].browser, core::Browser::edge);
  // The search host comes from the template URL, lowercased and without scheme, path or query.
  EXPECT_EQ((*profiles)[0].search_host, "find.example");
  ASSERT_EQ((*profiles)[0].extensions.size(), 1u);
  EXPECT_EQ((*profiles)[0].extensions[0],
            (core::Extension{id, "Coupons", true, false, true, true}));
}

// On the probe's own thread, as a check reads it: files nested far past any real one leave their
// profile or extension out and the rest is read.
TEST_F(LocalData, DeeplyNestedBrowserFilesAreLeftOutOnTheProbeThread) {
  // Builds brackets nested depth deep, e.g. depth 2 gives "[[]]".
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string kept(32, 'k'), deep(32, 'd');
  auto chrome = local_ / "Google" / "Chrome" / "User Data";
  fs::create_directories(chrome / "Default");
  std::ofstream(chrome / "Default" / "Preferences", std::ios::binary)
      << R"({"extensions":{"settings":{")" << kept << R"(":{"x":)" << nested(1000000) << "}}}}";
  auto profile = chrome / "Profile 1";
  fs::create_directories(profile / "Extensions" / kept / "1.0_0");
  fs::create_directories(profile / "Extensions" / deep / "1.0_0");
  std::ofstream(profile / "Preferences", std::ios::binary)
      << R"({"extensions":{"settings":{")" << kept << R"(":{},")" << deep << R"(":{}}}})";
  std::ofstream(profile / "Secure Preferences", std::ios::binary)
      << R"({"extensions":{"settings":{")" << kept << R"(":{"x":)" << nested(20000) << "}}}}";
  std::ofstream(profile / "Extensions" / kept / "1.0_0" / "manifest.json", std::ios::binary)
      << R"({"name":"Kept"})";
  std::ofstream(profile / "Extensions" / deep / "1.0_0" / "manifest.json", std::ios::binary)
      << R"({"name":"Deep","x":)" << nested(20000) << "}";

  // Runs only the browsers probe through core::run_probes, not by calling the platform directly.
  auto results = core::run_probes(platform_, {core::ProbeArea::browsers}, {});
  ASSERT_TRUE(results.browsers);
  ASSERT_EQ(results.browsers->size(), 1u);
  EXPECT_EQ(
      (*results.browsers)[0].extensions,
      std::vector<core::Extension>{(core::Extension{kept, "Kept", true, false, false, false})});
}

}  // namespace
}  // namespace tovrin::platform_windows
