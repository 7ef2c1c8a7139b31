#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "installer.hpp"
#include "service_host.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

using win::from_wide;
using win::own_executable_path;
using win::system_error_text;
using win::to_wide;
using ScHandle = win::UniqueServiceHandle;

constexpr char kWinapiError[] = "IO error in winapi call";
constexpr DWORD kRemoveAccess = DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS;  // 0x10024
constexpr int kStopPolls = 50;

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
  bool open_manager(bool create) override {
    DWORD access = SC_MANAGER_CONNECT | (create ? SC_MANAGER_CREATE_SERVICE : 0);
    manager_.reset(OpenSCManagerW(nullptr, nullptr, access));
    return manager_.get() != nullptr;
  }

  std::expected<void, std::string> remove_service() override {
    ScHandle service(OpenServiceW(manager_.get(), kServiceName, kRemoveAccess));
    if (service.get() == nullptr)
      return std::unexpected(std::string("open service: ") + kWinapiError);
    SERVICE_STATUS stop_status{};
    ControlService(service.get(), SERVICE_CONTROL_STOP, &stop_status);
    for (int i = 0; i < kStopPolls; ++i) {
      SERVICE_STATUS_PROCESS status{};
      DWORD needed = 0;
      if (!QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO,
                                reinterpret_cast<BYTE*>(&status), sizeof status, &needed)) {
        break;
      }
      if (status.dwCurrentState == SERVICE_STOPPED || status.dwCurrentState < SERVICE_STOPPED ||
          status.dwCurrentState > SERVICE_PAUSED) {
        break;
      }
      Sleep(100);
    }
    if (!DeleteService(service.get())) {
      return std::unexpected(std::string("delete service: ") + kWinapiError);
    }
    return {};
  }

  bool create_service(const std::string& image_path) override {
    std::wstring display = to_wide(kServiceDisplayName);
    std::wstring image = to_wide(image_path);
    service_.reset(CreateServiceW(manager_.get(), kServiceName, display.c_str(),
                                  SERVICE_CHANGE_CONFIG | SERVICE_START, SERVICE_WIN32_OWN_PROCESS,
                                  SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, image.c_str(), nullptr,
                                  nullptr, nullptr, nullptr, nullptr));
    return service_.get() != nullptr;
  }

  void set_service_description() override {
    std::wstring text = to_wide(kServiceDescription);
    SERVICE_DESCRIPTIONW description{text.data()};
    ChangeServiceConfig2W(service_.get(), SERVICE_CONFIG_DESCRIPTION, &description);
  }

  bool start_service() override { return StartServiceW(service_.get(), 0, nullptr) != FALSE; }

  bool run_dispatcher() override {
    static wchar_t name[] = L"tovrin";
    SERVICE_TABLE_ENTRYW table[] = {{name, ffi_service_main}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) != FALSE;
  }

  std::expected<std::filesystem::path, std::string> own_path() override {
    std::wstring path = own_executable_path();
    if (path.empty()) return std::unexpected(system_error_text(GetLastError()));
    return std::filesystem::path(path);
  }

  std::optional<std::string> program_files() override {
    DWORD n = GetEnvironmentVariableW(L"ProgramFiles", nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(L"ProgramFiles", value.data(), n);
    value.resize(n);
    return from_wide(value);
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
