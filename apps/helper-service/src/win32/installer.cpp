#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>

#include "installer.hpp"
#include "service_host.hpp"
#include "tovrin/protocol/names.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

using win::from_wide;
using win::own_executable_path;
using win::system_error_text;
using win::to_wide;
using win::UniqueHandle;
using ScHandle = win::UniqueServiceHandle;

// What removing a service takes: stopping it, watching it stop, deleting it.
constexpr DWORD kRemoveAccess = DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS;
// A stopping service that reports no progress for this long is given up on.
constexpr auto kStopStall = std::chrono::seconds(30);
// However much progress it reports: a stop that outlasts the longest operation is stuck.
constexpr auto kStopLimit = std::chrono::minutes(7);
// How long its process may take to end once the service reports it has stopped.
constexpr DWORD kProcessExit = 30000;

std::expected<SERVICE_STATUS_PROCESS, std::string> query(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                            sizeof status, &needed)) {
    return std::unexpected(system_error_text(GetLastError()));
  }
  return status;
}

// Asks a running service to stop and waits, as the control manager expects of a caller: as long
// as the service advances its check point, and for no longer than its wait hint without (at
// least a second, at most kStopStall). Then waits for its process to end, so its executable can
// be replaced.
std::expected<void, std::string> stop_and_wait(SC_HANDLE service) {
  auto status = query(service);
  if (!status) return std::unexpected(status.error());
  if (status->dwCurrentState == SERVICE_STOPPED) return {};
  DWORD pid = status->dwProcessId;
  // Opened first: once the service has stopped, its process id may be given to another.
  UniqueHandle process(pid != 0 ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr);
  SERVICE_STATUS ignored{};
  if (!ControlService(service, SERVICE_CONTROL_STOP, &ignored)) {
    DWORD error = GetLastError();
    if (error != ERROR_SERVICE_NOT_ACTIVE && error != ERROR_SERVICE_CANNOT_ACCEPT_CTRL) {
      return std::unexpected(system_error_text(error));
    }
  }
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto last_progress = start;
  DWORD check_point = 0;
  for (;;) {
    status = query(service);
    if (!status) return std::unexpected(status.error());
    if (status->dwCurrentState == SERVICE_STOPPED) break;
    auto now = Clock::now();
    if (status->dwCheckPoint != check_point) {
      check_point = status->dwCheckPoint;
      last_progress = now;
    }
    auto hint = std::clamp(std::chrono::milliseconds(status->dwWaitHint),
                           std::chrono::milliseconds(1000), std::chrono::milliseconds(kStopStall));
    if (now - last_progress > hint || now - start > kStopLimit) {
      return std::unexpected(system_error_text(ERROR_SERVICE_REQUEST_TIMEOUT));
    }
    Sleep(200);
  }
  if (process && WaitForSingleObject(process.get(), kProcessExit) == WAIT_TIMEOUT) {
    return std::unexpected(system_error_text(ERROR_SERVICE_REQUEST_TIMEOUT));
  }
  return {};
}

void write_line(DWORD which, std::string_view line) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  std::string text = std::string(line) + "\n";
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(h, &mode)) {
    // A console shows UTF-16 text correctly whatever its code page.
    std::wstring wide = to_wide(text);
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

class WindowsInstallerSystem : public InstallerSystem {
 public:
  std::expected<void, std::string> open_manager(bool create) override {
    DWORD access = SC_MANAGER_CONNECT | (create ? SC_MANAGER_CREATE_SERVICE : 0);
    manager_.reset(OpenSCManagerW(nullptr, nullptr, access));
    if (!manager_) return std::unexpected(system_error_text(GetLastError()));
    return {};
  }

  std::expected<void, std::string> remove_service() override {
    std::wstring name = to_wide(protocol::kServiceName);
    ScHandle service(OpenServiceW(manager_.get(), name.c_str(), kRemoveAccess));
    if (!service) return std::unexpected("open service: " + system_error_text(GetLastError()));
    if (auto stopped = stop_and_wait(service.get()); !stopped) {
      return std::unexpected("stop service: " + stopped.error());
    }
    if (!DeleteService(service.get())) {
      return std::unexpected("delete service: " + system_error_text(GetLastError()));
    }
    return {};
  }

  std::expected<void, std::string> create_service(const std::string& image_path) override {
    std::wstring name = to_wide(protocol::kServiceName);
    std::wstring display = to_wide(kServiceDisplayName);
    std::wstring image = to_wide(image_path);
    service_.reset(CreateServiceW(manager_.get(), name.c_str(), display.c_str(),
                                  SERVICE_CHANGE_CONFIG | SERVICE_START, SERVICE_WIN32_OWN_PROCESS,
                                  SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, image.c_str(), nullptr,
                                  nullptr, nullptr, nullptr, nullptr));
    if (!service_) return std::unexpected(system_error_text(GetLastError()));
    return {};
  }

  void set_service_description() override {
    std::wstring text = to_wide(kServiceDescription);
    SERVICE_DESCRIPTIONW description{text.data()};
    ChangeServiceConfig2W(service_.get(), SERVICE_CONFIG_DESCRIPTION, &description);
  }

  std::expected<void, std::string> start_service() override {
    if (!StartServiceW(service_.get(), 0, nullptr)) {
      return std::unexpected(system_error_text(GetLastError()));
    }
    return {};
  }

  bool run_dispatcher() override {
    static std::wstring name = to_wide(protocol::kServiceName);
    SERVICE_TABLE_ENTRYW table[] = {{name.data(), service_main}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) != FALSE;
  }

  std::expected<std::filesystem::path, std::string> own_path() override {
    std::wstring path = own_executable_path();
    if (path.empty()) return std::unexpected(system_error_text(GetLastError()));
    return std::filesystem::path(path);
  }

  std::optional<std::string> program_files() override {
    auto value = win::environment_variable(L"ProgramFiles");
    if (!value) return std::nullopt;
    return from_wide(*value);
  }

  std::expected<void, std::string> create_folders(const std::filesystem::path& folder) override {
    std::vector<std::filesystem::path> chain;
    for (auto p = folder; !p.empty() && p != p.root_path(); p = p.parent_path()) {
      chain.push_back(p);
      if (p.parent_path() == p) break;
    }
    std::reverse(chain.begin(), chain.end());
    for (const auto& p : chain) {
      if (CreateDirectoryW(p.c_str(), nullptr)) continue;
      DWORD error = GetLastError();
      DWORD attributes = GetFileAttributesW(p.c_str());
      bool is_folder =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
      if (error == ERROR_ALREADY_EXISTS && is_folder) continue;
      if (error == ERROR_ACCESS_DENIED && is_folder)
        continue;  // a drive root or a folder we may not create in
      return std::unexpected(system_error_text(error));
    }
    return {};
  }

  bool is_file(const std::filesystem::path& path) override {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  [[nodiscard]] std::expected<void, std::string> copy_file(
      const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
      return std::unexpected(system_error_text(GetLastError()));
    return {};
  }

  void out(std::string_view line) override { write_line(STD_OUTPUT_HANDLE, line); }
  void err(std::string_view line) override { write_line(STD_ERROR_HANDLE, line); }

 private:
  // Declared before the service so that the service handle is closed first.
  ScHandle manager_;
  ScHandle service_;
};

}  // namespace

int run_cli() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  // A first argument with an unpaired surrogate keeps a U+FFFD in its place and so matches no
  // command.
  for (int i = 1; i < argc; ++i) args.push_back(from_wide(argv[i]));
  if (argv != nullptr) LocalFree(argv);
  WindowsInstallerSystem system;
  return run_cli(args, system);
}

}  // namespace tovrin::service
