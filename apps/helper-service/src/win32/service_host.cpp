/*
 * Runs the process as a Windows service. run_service registers on_service_control, reports
 * running, sets up COM on its own thread, serves the pipe until a stop and then reports stopped.
 * The control handler and the service thread share a ControlContext and a StatusReporter, and
 * neither is ever freed. A stop sets the flag, reports stop pending and wakes the pipe. While the
 * operation under way finishes, the server keeps reporting stop pending through while_stopping.
 */
#include "service_host.hpp"

#include <objbase.h>

#include <filesystem>

#include "log_file.hpp"
#include "system_operations.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/protocol/names.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {

using win::from_wide;
using win::own_executable_path;
using win::system_error_text;

std::expected<void, std::string> StatusReporter::report(DWORD state, DWORD wait_hint, bool failed) {
  SERVICE_STATUS status{};
  // A failure is told to the control manager as a service-specific exit code, kServeFailed.
  if (failed) {
    status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = kServeFailed;
  }
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  // Stop and shutdown are accepted only in the running state; a pending or stopped report accepts
  // no controls.
  status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  status.dwWaitHint = wait_hint;
  std::lock_guard lock(mutex_);
  // Only stop-pending reports count up: three stopping() calls send check points 1, 2 and 3, and
  // every other state sends 0. The lock keeps the count from racing between the two threads.
  status.dwCheckPoint = state == SERVICE_STOP_PENDING ? ++check_point_ : 0;
  if (!SetServiceStatus(handle_, &status)) {
    return std::unexpected(system_error_text(GetLastError()));
  }
  return {};
}

std::expected<void, std::string> StatusReporter::running() {
  return report(SERVICE_RUNNING, 0);
}

void StatusReporter::stopping() {
  base::ignore_error(report(SERVICE_STOP_PENDING, kStopWaitHint),
                     "the control manager waits out the last wait hint");
}

void StatusReporter::stopped(bool failed) {
  base::ignore_error(report(SERVICE_STOPPED, 0, failed), "the process ends next");
}

DWORD WINAPI on_service_control(DWORD control, DWORD, LPVOID, LPVOID context) {
  auto* ctx = static_cast<ControlContext*>(context);
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      // The flag is set before the wake, so the woken server already finds it set.
      ctx->stop->set();
      // The status stays null until the running report has gone out, so the handler never sends
      // stop pending ahead of running.
      if (auto* status = ctx->status.load()) status->stopping();
      wake_pipe(ctx->pipe_name);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI service_main(DWORD, LPWSTR*) {
  run_service();
}

void run_service() {
  std::wstring path = own_executable_path();
  // Without its own path there is no folder for the log, so it returns with nothing reported.
  if (path.empty()) return;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  LogFn log = [folder](std::string_view text) { append_log(folder, text); };

  // The handler may be called until the process ends, so its context is never freed.
  auto* context = new ControlContext{std::make_shared<StopFlag>()};
  std::wstring name = win::to_wide(protocol::kServiceName);
  SERVICE_STATUS_HANDLE handle =
      RegisterServiceCtrlHandlerExW(name.c_str(), on_service_control, context);
  if (handle == nullptr) {
    log("service error: " + system_error_text(GetLastError()));
    return;
  }
  auto* status = new StatusReporter(handle);
  // When running cannot be reported, the status is never put in the context and the pipe is never
  // served.
  if (auto running = status->running(); !running) {
    log("service error: " + running.error());
    return;
  }
  context->status = status;
  log("started");
  // This thread stays in the multithreaded apartment for the life of the service, so COM's
  // security, set once here before any COM call, holds for every operation's thread.
  if (HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED); FAILED(hr)) {
    log("service error: COM: " + system_error_text(static_cast<DWORD>(hr)));
  } else if (auto security = initialize_com_security(); !security) {
    log("service error: COM security: " + security.error());
  }
  // The change record lives in changes.json beside the executable.
  SystemOperations ops(folder / L"changes.json");
  ServeOptions options;
  options.while_stopping = [status] { status->stopping(); };
  auto served = serve_pipe(from_wide(path), *context->stop, ops.operations(), log, options);
  log("stopped");
  // Logged before the stopped report: once it is sent the process may end at any moment.
  if (!served) log("service error: " + served.error());
  // The stopped report counts as failed only when serve_pipe returned an error; COM failures above
  // are logged and serving goes on.
  status->stopped(!served);
}

}  // namespace tovrin::service
