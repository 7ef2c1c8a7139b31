/*
 * Picks the folders of each cleaning area under local app data, finds the files in them last
 * written at least 24 hours ago, and sums or deletes those files. measure_area and
 * clean_area_files each call area_dirs and then collect_old_files per folder, so a measure and a
 * later clean walk the disk separately. Every disk access goes through FileSystem, and each
 * deletion first re-resolves the area and the file's folder so that no link can lead it outside.
 */
#include "clean_walk.hpp"

#include <algorithm>

namespace tovrin::platform_windows {

const std::vector<BrowserFolder> kBrowserFolders{
    {core::Browser::chrome, "Google\\Chrome\\User Data"},
    {core::Browser::edge, "Microsoft\\Edge\\User Data"},
};

namespace {

bool is_sep(char c) {
  return c == '\\' || c == '/';
}
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The parts of a Windows path after its prefix, or nothing when it is not absolute.
std::optional<std::vector<std::string_view>> absolute_parts(std::string_view p) {
  std::string_view rest;
  if (p.starts_with("\\\\?\\") || p.starts_with("\\\\.\\")) {
    // Verbatim and device paths: the prefix runs to the next "\" (for \\?\UNC\ past the share).
    bool unc = p.substr(4).starts_with("UNC\\");
    std::size_t pos = unc ? 8 : 4;
    int seps = unc ? 2 : 1;
    std::size_t end = pos;
    for (int i = 0; i < seps; ++i) {
      end = p.find('\\', end);
      if (end == std::string_view::npos) break;
      if (i + 1 < seps) ++end;
    }
    // A prefix with no root after it, such as \\?\C:, gives an empty list, not nothing.
    if (end == std::string_view::npos) return std::vector<std::string_view>{};
    rest = p.substr(end);
  } else if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) {
    // \\server\share, then the root.
    std::size_t server_end = p.find_first_of("\\/", 2);
    if (server_end == std::string_view::npos || server_end == 2) return std::nullopt;
    std::size_t share_end = p.find_first_of("\\/", server_end + 1);
    // An empty share name is refused; a path that ends at the share has no parts.
    if (share_end == server_end + 1) return std::nullopt;
    if (share_end == std::string_view::npos) return std::vector<std::string_view>{};
    rest = p.substr(share_end);
  } else if (p.size() >= 3 && is_letter(p[0]) && p[1] == ':' && is_sep(p[2])) {
    rest = p.substr(2);
  } else {
    return std::nullopt;
  }
  std::vector<std::string_view> parts;
  for (auto part : path_parts(rest)) {
    if (part != ".") parts.push_back(part);
  }
  return parts;
}

}  // namespace

core::PlatformResult<std::string> check_local_app_data(const std::optional<std::string>& value) {
  auto refuse = std::unexpected(core::PlatformError::not_supported());
  if (!value) return refuse;
  auto parts = absolute_parts(*value);
  // With the prefix and the root counting one part each, four parts leave two names.
  if (!parts || parts->size() < 2) return refuse;
  // The names are compared with exact case; the value is returned as given, trailing separator
  // included, not rebuilt from the parts.
  if ((*parts)[parts->size() - 2] != "AppData" || parts->back() != "Local") return refuse;
  return *value;
}

bool is_profile_name(std::string_view name) {
  return name == "Default" || name.starts_with("Profile ");
}

namespace {

bool is_plain_folder(const FileSystem& fs, const std::string& path) {
  auto info = fs.entry_info(path);
  // entry_info does not follow reparse points, so a junction or symbolic link to a folder shows
  // the reparse flag here and is refused.
  return info && (info->attributes & kAttrDirectory) && !(info->attributes & kAttrReparsePoint);
}

}  // namespace

std::vector<std::string> area_dirs(const FileSystem& fs, std::string_view base,
                                   core::CleanArea area) {
  std::vector<std::string> candidates;
  switch (area) {
    case core::CleanArea::user_temp:
      candidates.push_back(join_path(base, "Temp"));
      break;
    case core::CleanArea::crash_dumps:
      candidates.push_back(join_path(base, "CrashDumps"));
      break;
    case core::CleanArea::browser_cache:
      for (const auto& browser : kBrowserFolders) {
        std::string data = join_path(base, browser.relative);
        auto names = fs.list(data);
        if (!names) continue;
        std::vector<std::string> profiles;
        for (const auto& name : *names) {
          std::string path = join_path(data, name);
          if (is_profile_name(name) && is_plain_folder(fs, path)) profiles.push_back(path);
        }
        for (const auto& profile : profiles) {
          // "Cache" sits between the profile and its Cache_Data: a link there would lead the
          // area out of the profile, so it must be a plain folder too.
          std::string cache = join_path(profile, "Cache");
          if (is_plain_folder(fs, cache)) candidates.push_back(join_path(cache, "Cache_Data"));
          candidates.push_back(join_path(profile, "Code Cache"));
          candidates.push_back(join_path(profile, "GPUCache"));
        }
      }
      break;
  }
  // Every candidate, missing ones included, passes the same plain-folder test, so the result holds
  // only folders that exist now and are not links.
  std::vector<std::string> out;
  for (auto& c : candidates) {
    if (is_plain_folder(fs, c)) out.push_back(std::move(c));
  }
  return out;
}

void collect_old_files(const FileSystem& fs, const std::string& folder, std::int64_t now, int depth,
                       std::vector<OldFile>& list) {
  // The list is shared by every level of the recursion, so the cap is checked on entry as well as
  // after each append.
  if (depth > kMaxWalkDepth || list.size() >= kMaxOldFiles) return;
  auto names = fs.list(folder);
  if (!names) return;
  for (const auto& name : *names) {
    std::string path = join_path(folder, name);
    auto info = fs.entry_info(path);
    if (!info) continue;
    if (info->attributes & kAttrReparsePoint) continue;
    if (info->attributes & kAttrDirectory) {
      collect_old_files(fs, path, now, depth + 1, list);
      continue;
    }
    // A last write in the future is skipped rather than subtracted. With kOldAge at 864000000000,
    // a file written exactly 24 hours before now is old, and one written 100 ns later is not.
    if (now < info->last_write || now - info->last_write < kOldAge) continue;
    list.push_back({std::move(path), info->size});
    if (list.size() >= kMaxOldFiles) return;
  }
}

core::AreaSize measure_area(const FileSystem& fs, std::string_view base, core::CleanArea area,
                            std::int64_t now) {
  core::AreaSize total;
  for (const auto& folder : area_dirs(fs, base, area)) {
    std::vector<OldFile> list;
    collect_old_files(fs, folder, now, 0, list);
    for (const auto& f : list) {
      total.bytes += f.size;
      total.files += 1;
    }
  }
  return total;
}

namespace {

// Compares whole parts, not text: area C:\A\Temp contains C:\A\Temp\x and itself, but not
// C:\A\Temp2. Case must match, so both paths come from final_path.
bool inside(std::string_view resolved_parent, std::string_view resolved_area) {
  auto parent = path_parts(resolved_parent);
  auto area = path_parts(resolved_area);
  if (area.empty() || parent.size() < area.size()) return false;
  return std::equal(area.begin(), area.end(), parent.begin());
}

}  // namespace

core::AreaSize clean_area_files(const FileSystem& fs, std::string_view base, core::CleanArea area,
                                std::int64_t now) {
  core::AreaSize freed;
  for (const auto& folder : area_dirs(fs, base, area)) {
    std::vector<OldFile> list;
    collect_old_files(fs, folder, now, 0, list);
    for (const auto& file : list) {
      auto resolved_area = fs.final_path(folder);
      if (!resolved_area) continue;
      auto split = split_parent(file.path);
      if (!split) continue;
      // The parent is resolved with links followed, so a folder on the file's path that was
      // swapped for a junction after the walk resolves outside the area and is skipped.
      auto resolved_parent = fs.final_path(split->first);
      if (!resolved_parent || !inside(*resolved_parent, *resolved_area)) continue;
      auto info = fs.entry_info(file.path);
      // Looked up again just before deleting, so an entry that became a folder or a link since the
      // walk is left alone.
      if (!info || (info->attributes & (kAttrDirectory | kAttrReparsePoint))) continue;
      if (!fs.delete_file(file.path)) continue;
      freed.bytes += file.size;
      freed.files += 1;
    }
  }
  return freed;
}

}  // namespace tovrin::platform_windows
