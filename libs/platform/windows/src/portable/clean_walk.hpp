#pragma once

// The disk-cleaning areas: which folders belong to an area, which of their files are old, and
// deleting those files without ever leaving the area.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::platform_windows {

constexpr int kMaxWalkDepth = 12;
constexpr std::size_t kMaxOldFiles = 200000;
constexpr std::int64_t kOldAge = 86400LL * 10000000LL;  // 24 hours in FILETIME units

// The user's local application data folder as the LOCALAPPDATA variable gives it: an absolute
// path of at least four parts (prefix and root counting one each) ending in AppData\Local.
// Anything else, an unset variable included, is NotSupported.
[[nodiscard]] core::PlatformResult<std::string> check_local_app_data(
    const std::optional<std::string>& value);

// A browser's data folder inside local app data.
struct BrowserFolder {
  core::Browser browser;
  std::string_view relative;
};
extern const std::vector<BrowserFolder> kBrowserFolders;

// "Default" or a name beginning with "Profile " (exact case).
bool is_profile_name(std::string_view name);

// The area's existing folders, in order; links and missing folders left out.
std::vector<std::string> area_dirs(const FileSystem& fs, std::string_view base,
                                   core::CleanArea area);

struct OldFile {
  std::string path;
  std::uint64_t size = 0;
};

// Appends the files under `folder` whose last write lies at least 24 hours before `now`,
// depth first, at most 12 levels down and up to 200000 entries; reparse points are skipped.
void collect_old_files(const FileSystem& fs, const std::string& folder, std::int64_t now, int depth,
                       std::vector<OldFile>& list);

core::AreaSize measure_area(const FileSystem& fs, std::string_view base, core::CleanArea area,
                            std::int64_t now);
// Deletes the old files; each only while its folder still lies inside the area folder once
// both are resolved. Returns the bytes (as measured by the walk) and the files deleted.
core::AreaSize clean_area_files(const FileSystem& fs, std::string_view base, core::CleanArea area,
                                std::int64_t now);

}  // namespace tovrin::platform_windows
