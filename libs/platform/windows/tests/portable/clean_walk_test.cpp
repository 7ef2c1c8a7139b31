/*
 * Tests the cleaning walk over an in-memory file tree: which local app data folders are accepted,
 * which files count as old, how deep the walk goes and how many files it lists, which area and
 * browser cache folders are used, and what cleaning deletes and counts. Times are FILETIME ticks
 * measured from a fixed kNow. SwappedFolders wraps the memory tree and changes only final_path, so
 * a test can make a folder resolve elsewhere after the walk has listed it and check that cleaning
 * leaves its files alone.
 */
#include "clean_walk.hpp"

#include <gtest/gtest.h>

#include "memory_fs.hpp"

namespace tovrin::platform_windows {
namespace {

using core::AreaSize;
using core::CleanArea;
using testing::MemoryFs;

// A fixed now keeps the ages independent of the clock.
constexpr std::int64_t kNow = 133500000000000000LL;
// FILETIME counts 100-nanosecond ticks, so ten million make a second.
constexpr std::int64_t kSecond = 10000000LL;
// Exactly kOldAge before now, the youngest time still counted as old.
constexpr std::int64_t kOld = kNow - kOldAge;
const std::string kLocalData = R"(C:\Users\bob\AppData\Local)";

std::string at(std::string_view rel) {
  return join_path(kLocalData, rel);
}

TEST(LocalAppData, AcceptsOnlyAbsoluteFoldersEndingInAppDataLocal) {
  struct Case {
    std::optional<std::string> value;
    bool accepted;
  };
  const Case cases[] = {
      {R"(C:\Users\bob\AppData\Local)", true},
      {R"(C:\AppData\Local)", true},
      {R"(C:/Users/bob//AppData/Local/)", true},
      {R"(\\server\share\AppData\Local)", true},
      {R"(\\?\C:\Users\bob\AppData\Local)", true},
      {R"(D:\Data)", false},
      {R"(AppData\Local)", false},
      {R"(\AppData\Local)", false},
      {R"(C:AppData\Local)", false},
      {R"(C:\Users\bob\appdata\local)", false},
      {R"(C:\Users\bob\AppData\Local\Temp)", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto got = check_local_app_data(c.value);
    EXPECT_EQ(got.has_value(), c.accepted) << c.value.value_or("<unset>");
    if (got) {
      // An accepted value comes back exactly as given, slashes and all.
      EXPECT_EQ(*got, *c.value);
    } else {
      // Every refusal is the same not_supported error.
      EXPECT_EQ(got.error(), core::PlatformError::not_supported());
    }
  }
}

TEST(OldFiles, AgeIsJudgedAtFullPrecisionFromNow) {
  MemoryFs fs;
  fs.file(at(R"(Temp\exactly-a-day)"), "12345", kOld);
  fs.file(at(R"(Temp\a-second-younger)"), "1", kOld + kSecond);
  // One tick younger is not old, so the age is compared at full tick precision.
  fs.file(at(R"(Temp\one-tick-younger)"), "1", kOld + 1);
  // A future time is not old.
  fs.file(at(R"(Temp\future)"), "1", kNow + kSecond);
  fs.file(at(R"(Temp\ancient)"), "123", 0);
  std::vector<OldFile> list;
  collect_old_files(fs, at("Temp"), kNow, 0, list);
  // Only exactly-a-day and ancient qualify.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].path, at(R"(Temp\exactly-a-day)"));
  EXPECT_EQ(list[0].size, 5u);
  EXPECT_EQ(list[1].path, at(R"(Temp\ancient)"));
  // 5 + 3 bytes in 2 files.
  EXPECT_EQ(measure_area(fs, kLocalData, CleanArea::user_temp, kNow), (AreaSize{8, 2}));
}

TEST(OldFiles, WalkStopsTwelveLevelsDown) {
  MemoryFs fs;
  std::string folder = at("Temp");
  // Each level holds one old file, so the count equals the number of folders entered.
  for (int level = 1; level <= 13; ++level) {
    folder = join_path(folder, "d" + std::to_string(level));
    fs.file(join_path(folder, "f"), "x", kOld);
  }
  // Levels 1 to 12 are walked; the folder at level 13 is not entered.
  EXPECT_EQ(measure_area(fs, kLocalData, CleanArea::user_temp, kNow).files, 12u);
}

TEST(OldFiles, LinksAreNeitherCountedNorEnteredNorDeleted) {
  MemoryFs fs;
  fs.file(R"(C:\Windows\System32\kernel.dll)", "precious", 0);
  fs.file(R"(C:\Windows\notes.txt)", "precious", 0);
  fs.file(at(R"(Temp\old.tmp)"), "junk", 0);
  fs.link(at(R"(Temp\junction)"), R"(C:\Windows)");
  fs.link(at(R"(Temp\file-link)"), R"(C:\Windows\notes.txt)", false);

  // Only old.tmp's 4 bytes count; neither link is measured or followed.
  EXPECT_EQ(measure_area(fs, kLocalData, CleanArea::user_temp, kNow), (AreaSize{4, 1}));
  EXPECT_EQ(clean_area_files(fs, kLocalData, CleanArea::user_temp, kNow), (AreaSize{4, 1}));
  // The delete list holds only old.tmp, so nothing behind either link was removed.
  EXPECT_EQ(fs.deleted(), std::vector<std::string>{at(R"(Temp\old.tmp)")});
  EXPECT_TRUE(fs.exists(R"(C:\Windows\System32\kernel.dll)"));
  // The link itself is kept too.
  EXPECT_TRUE(fs.exists(at(R"(Temp\junction)")));
}

TEST(AreaFolders, AnAreaFolderThatIsALinkIsNotUsed) {
  MemoryFs fs;
  fs.file(R"(C:\Windows\Temp\old.log)", "precious", 0);
  fs.link(at("Temp"), R"(C:\Windows\Temp)");
  // When Temp is itself a link, the area has no folders and nothing is cleaned.
  EXPECT_TRUE(area_dirs(fs, kLocalData, CleanArea::user_temp).empty());
  EXPECT_EQ(clean_area_files(fs, kLocalData, CleanArea::user_temp, kNow), (AreaSize{0, 0}));
  EXPECT_TRUE(fs.exists(R"(C:\Windows\Temp\old.log)"));
}

TEST(AreaFolders, BrowserCachesOfEveryProfileInListingOrder) {
  MemoryFs fs;
  const std::string chrome = at(R"(Google\Chrome\User Data)");
  const std::string edge = at(R"(Microsoft\Edge\User Data)");
  // System Profile, Guest Profile and lower-case default are left out, while Profile 12, Default,
  // Profile 1 and even "Profile " are kept.
  for (const char* profile : {"Profile 12", "Default", "System Profile", "Guest Profile", "default",
                              "Profile 1", "Profile "}) {
    fs.folder(join_path(join_path(chrome, profile), R"(Cache\Cache_Data)"));
    fs.folder(join_path(join_path(chrome, profile), "Code Cache"));
    fs.folder(join_path(join_path(chrome, profile), "GPUCache"));
  }
  // A file and a link named like profiles are not used, even though the link's target holds a
  // GPUCache.
  fs.file(join_path(chrome, "Profile 3"), "not a folder");
  fs.link(join_path(chrome, "Profile 4"), R"(C:\Elsewhere)");
  fs.folder(R"(C:\Elsewhere\GPUCache)");
  // Edge's profile lacks its Code Cache.
  fs.folder(join_path(edge, R"(Default\Cache\Cache_Data)"));
  fs.folder(join_path(edge, R"(Default\GPUCache)"));

  auto dirs = area_dirs(fs, kLocalData, CleanArea::browser_cache);
  std::vector<std::string> want;
  for (const char* profile : {"Profile 12", "Default", "Profile 1", "Profile "}) {
    want.push_back(join_path(join_path(chrome, profile), R"(Cache\Cache_Data)"));
    want.push_back(join_path(join_path(chrome, profile), "Code Cache"));
    want.push_back(join_path(join_path(chrome, profile), "GPUCache"));
  }
  want.push_back(join_path(edge, R"(Default\Cache\Cache_Data)"));
  want.push_back(join_path(edge, R"(Default\GPUCache)"));
  // Profiles come in listing order with Chrome before Edge, each with its cache folders in a fixed
  // order and missing ones skipped.
  EXPECT_EQ(dirs, want);
}

TEST(AreaFolders, ALinkedCacheFolderInsideAProfileIsNotUsed) {
  MemoryFs fs;
  const std::string profile = at(R"(Google\Chrome\User Data\Default)");
  fs.file(R"(D:\Important\Cache_Data\report.docx)", "precious", 0);
  // Cache is a link, so Cache\Cache_Data is not used even though the target holds a Cache_Data
  // folder.
  fs.link(join_path(profile, "Cache"), R"(D:\Important)");
  fs.folder(join_path(profile, "GPUCache"));
  EXPECT_EQ(area_dirs(fs, kLocalData, CleanArea::browser_cache),
            std::vector<std::string>{join_path(profile, "GPUCache")});
  clean_area_files(fs, kLocalData, CleanArea::browser_cache, kNow);
  EXPECT_TRUE(fs.exists(R"(D:\Important\Cache_Data\report.docx)"));
}

TEST(Cleaning, DeletesOldFilesAndLeavesFoldersInPlace) {
  MemoryFs fs;
  fs.file(at(R"(CrashDumps\app.dmp)"), std::string(1000, 'x'), kOld);
  fs.file(at(R"(CrashDumps\sub\deeper\other.dmp)"), std::string(24, 'x'), kOld - kSecond,
          kAttrReadOnly);
  fs.file(at(R"(CrashDumps\fresh.dmp)"), "new", kNow);
  // 1000 + 24 bytes in 2 files; fresh.dmp, written at kNow, stays.
  EXPECT_EQ(clean_area_files(fs, kLocalData, CleanArea::crash_dumps, kNow), (AreaSize{1024, 2}));
  EXPECT_TRUE(fs.exists(at(R"(CrashDumps\sub\deeper)")));
  EXPECT_TRUE(fs.exists(at(R"(CrashDumps\fresh.dmp)")));
  // Nothing old remains afterwards.
  EXPECT_EQ(measure_area(fs, kLocalData, CleanArea::crash_dumps, kNow), (AreaSize{0, 0}));
}

TEST(Cleaning, AFileThatCannotBeDeletedIsSkippedAndNotCounted) {
  MemoryFs fs;
  fs.file(at(R"(Temp\locked.tmp)"), "12", 0);
  fs.file(at(R"(Temp\free.tmp)"), "123", 0);
  // locked.tmp's delete fails, so only free.tmp's 3 bytes and 1 file count.
  fs.refuse_delete(at(R"(Temp\locked.tmp)"));
  EXPECT_EQ(clean_area_files(fs, kLocalData, CleanArea::user_temp, kNow), (AreaSize{3, 1}));
}

// The memory tree, except that some folders resolve elsewhere: a folder swapped for a link
// between the walk and the delete.
class SwappedFolders final : public FileSystem {
 public:
  SwappedFolders(MemoryFs& inner, std::map<std::string, std::string> resolved)
      : inner_(inner), resolved_(std::move(resolved)) {}
  std::optional<std::vector<std::string>> list(const std::string& f) const override {
    return inner_.list(f);
  }
  std::optional<EntryInfo> entry_info(const std::string& p) const override {
    return inner_.entry_info(p);
  }
  bool leads_to_folder(const std::string& p) const override { return inner_.leads_to_folder(p); }
  std::optional<std::string> read_file(const std::string& p, std::uint64_t m) const override {
    return inner_.read_file(p, m);
  }
  std::optional<std::string> final_path(const std::string& p) const override {
    // Only final_path differs: a listed path resolves to its given target, and every other path
    // goes to the memory tree.
    if (auto it = resolved_.find(p); it != resolved_.end()) return it->second;
    return inner_.final_path(p);
  }
  bool delete_file(const std::string& p) const override { return inner_.delete_file(p); }

 private:
  // Held by reference, so the memory tree must outlive this wrapper, and deletions land in it for
  // the test to check.
  MemoryFs& inner_;
  std::map<std::string, std::string> resolved_;
};

TEST(Cleaning, AFileWhoseFolderNowResolvesOutsideTheAreaIsLeftAlone) {
  MemoryFs fs;
  fs.file(at(R"(Temp\sub\a.tmp)"), "1", 0);
  fs.file(at(R"(Temp\b.tmp)"), "22", 0);
  // Temp\sub now resolves into C:\Windows, so a.tmp is neither deleted nor counted, while b.tmp's
  // 2 bytes are.
  SwappedFolders swapped(fs, {{at(R"(Temp\sub)"), R"(\\?\C:\Windows)"}});
  EXPECT_EQ(clean_area_files(swapped, kLocalData, CleanArea::user_temp, kNow), (AreaSize{2, 1}));
  EXPECT_TRUE(fs.exists(at(R"(Temp\sub\a.tmp)")));
}

TEST(Cleaning, InsideTheAreaMeansWholePartsNotAPrefixOfTheText) {
  MemoryFs fs;
  fs.file(at(R"(Temp\sub\a.tmp)"), "1", 0);
  // Temp2 begins with the text of Temp but is not inside it, so nothing is cleaned.
  SwappedFolders swapped(fs, {{at(R"(Temp\sub)"), "\\\\?\\" + at("Temp2")}});
  EXPECT_EQ(clean_area_files(swapped, kLocalData, CleanArea::user_temp, kNow), (AreaSize{0, 0}));
}

TEST(OldFiles, ListStopsAtTheEntryLimit) {
  MemoryFs fs;
  // Five more old files than the limit.
  for (std::size_t i = 0; i < kMaxOldFiles + 5; ++i) {
    fs.file(at("Temp\\f" + std::to_string(i)), "x", 0);
  }
  std::vector<OldFile> list;
  collect_old_files(fs, at("Temp"), kNow, 0, list);
  // The list stops at exactly kMaxOldFiles.
  EXPECT_EQ(list.size(), kMaxOldFiles);
}

}  // namespace
}  // namespace tovrin::platform_windows
