#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tovrin/win/process.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service::test {

// The running test program's folder, where the build puts the programs the tests start.
inline std::filesystem::path own_folder() {
  return std::filesystem::path(win::own_executable_path()).parent_path();
}

// A path as UTF-8 text.
inline std::string utf8(const std::filesystem::path& p) {
  return win::from_wide(p.wstring());
}

// Where the installer puts the service: Wine sets ProgramFiles in every process itself, so that is
// the test prefix's own Program Files folder (which has a blank in its name) joined with "Tovrin".
// Removed when made and again at the end of the test.
class InstallationFolder {
 public:
  InstallationFolder() {
    const char* program_files = std::getenv("ProgramFiles");
    if (program_files) path_ = std::filesystem::path(program_files) / "Tovrin";
    remove();
  }
  ~InstallationFolder() { remove(); }
  InstallationFolder(const InstallationFolder&) = delete;
  InstallationFolder& operator=(const InstallationFolder&) = delete;

  // Empty when ProgramFiles is not set.
  const std::filesystem::path& path() const { return path_; }

 private:
  void remove() const {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path path_;
};

}  // namespace tovrin::service::test
