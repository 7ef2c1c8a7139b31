#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tovrin/win/handle.hpp"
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

// The process of the installed service "tovrin" while it runs, or 0.
inline DWORD service_process() {
  win::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  win::UniqueServiceHandle service(OpenServiceW(manager.get(), L"tovrin", SERVICE_QUERY_STATUS));
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!service || !QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO,
                                        reinterpret_cast<BYTE*>(&status), sizeof status, &needed)) {
    return 0;
  }
  return status.dwCurrentState == SERVICE_RUNNING ? status.dwProcessId : 0;
}

}  // namespace tovrin::service::test
