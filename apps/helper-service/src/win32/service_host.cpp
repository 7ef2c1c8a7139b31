#include <filesystem>
#include <vector>

#include "log_file.hpp"
#include "service_host.hpp"
#include "system_operations.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

using win::from_wide;
using win::own_executable_path;

constexpr char kWinapiError[] = "IO error in winapi call";

bool report(SERVICE_STATUS_HANDLE handle, DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  return SetServiceStatus(handle, &status) != FALSE;
}

}  // namespace

DWORD WINAPI on_service_control(DWORD control, DWORD, LPVOID, LPVOID context) {
  auto* ctx = static_cast<ControlContext*>(context);
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      ctx->stop->set();
      wake_pipe(ctx->pipe_name);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ffi_service_main(DWORD argc, LPWSTR* argv) {
  // The start arguments are not used.
  std::vector<std::string> args;
  for (DWORD i = 0; i < argc; ++i) args.push_back(from_wide(argv[i]));
  run_service();
}

void run_service() {
  std::wstring path = own_executable_path();
  if (path.empty()) return;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  LogFn log = [folder](std::string_view text) { append_log(folder, text); };

  // The handler may be called until the process ends, so its context is never freed.
  auto* context = new ControlContext{std::make_shared<StopFlag>()};
  SERVICE_STATUS_HANDLE status =
      RegisterServiceCtrlHandlerExW(kServiceName, on_service_control, context);
  if (status == nullptr) {
    log(std::string("service error: ") + kWinapiError);
    return;
  }
  if (!report(status, SERVICE_RUNNING)) {
    log(std::string("service error: ") + kWinapiError);
    return;
  }
  log("started");
  SystemToolRunner runner;
  SystemOperations ops(runner);
  auto served = serve_pipe(from_wide(path), *context->stop, ops, log);
  log("stopped");
  // Logged before the stopped report: once it is sent the process may end at any moment.
  if (!served) log("service error: " + served.error());
  report(status, SERVICE_STOPPED);
}

}  // namespace tovrin::service
