#pragma once

#include "../portable/file_system.hpp"

namespace tovrin::platform_windows {

// The file system through Win32. Paths go to Windows in extended-length form, so deep cache
// folders stay reachable.
class Win32FileSystem final : public FileSystem {
 public:
  std::optional<std::vector<std::string>> list(const std::string& folder) const override;
  std::optional<EntryInfo> entry_info(const std::string& path) const override;
  bool leads_to_folder(const std::string& path) const override;
  std::optional<std::string> read_file(const std::string& path,
                                       std::uint64_t max_bytes) const override;
  std::optional<std::string> final_path(const std::string& path) const override;
  bool delete_file(const std::string& path) const override;
};

// "\\?\C:\..." or "\\?\UNC\server\share\..." for a full path; other forms are left as they are.
std::wstring extended_path(std::string_view path);

}  // namespace tovrin::platform_windows
