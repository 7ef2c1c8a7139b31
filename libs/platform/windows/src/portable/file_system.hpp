#pragma once

// The few file-system calls that the cleaning areas and the browser-profile reader make, behind
// one small interface: the Windows build implements it with Win32 calls (win32_file_system.cpp),
// and tests give it an in-memory tree, since Wine cannot make junctions or symbolic links.
//
// Paths are UTF-8 text (WTF-8 where a Windows name is not valid UTF-16) in Windows form, with
// "\" between the parts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::platform_windows {

constexpr std::uint32_t kAttrReadOnly = 0x1;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrReparsePoint = 0x400;

struct EntryInfo {
  std::uint32_t attributes = 0;
  std::int64_t last_write = 0;  // FILETIME: 100 ns since 1601-01-01 UTC
  std::uint64_t size = 0;       // end-of-file position
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The names in a folder (never "." or ".."), entries that cannot be read left out; nothing
  // when the folder cannot be listed.
  virtual std::optional<std::vector<std::string>> list(const std::string& folder) const = 0;
  // The entry itself, a reparse point not followed; a file that another program holds open
  // still answers.
  virtual std::optional<EntryInfo> entry_info(const std::string& path) const = 0;
  // Whether the path leads to a folder, links followed.
  virtual bool leads_to_folder(const std::string& path) const = 0;
  // The whole file, links followed, shared for reading, writing and deleting; nothing when it
  // cannot be read or is larger than max_bytes.
  virtual std::optional<std::string> read_file(const std::string& path,
                                               std::uint64_t max_bytes) const = 0;
  // The final path of an existing folder, every link resolved, in one canonical form.
  virtual std::optional<std::string> final_path(const std::string& path) const = 0;
  // Deletes one file, read-only ones too, without following a reparse point.
  virtual bool delete_file(const std::string& path) const = 0;
};

// "a" + "\" + "b"; names with "\" inside give several levels.
std::string join_path(std::string_view folder, std::string_view name);
// Parent folder and final name, split at the last "\" or "/"; nothing when either is empty.
std::optional<std::pair<std::string, std::string>> split_parent(std::string_view path);
// The parts between separators ("\" and "/"), empty parts dropped.
std::vector<std::string_view> path_parts(std::string_view path);

}  // namespace tovrin::platform_windows
