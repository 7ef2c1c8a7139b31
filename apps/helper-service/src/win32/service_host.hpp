#pragma once

#include <windows.h>

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "pipe_server.hpp"

namespace tovrin::service {

// What the control manager is told of the service's state. The control handler (main thread)
// and the service thread both report, so each report takes the lock.
class StatusReporter {
 public:
  explicit StatusReporter(SERVICE_STATUS_HANDLE handle) : handle_(handle) {}
  // The error is the system's text.
  [[nodiscard]] std::expected<void, std::string> running();
  // Stop pending: each call advances the check point, so the control manager sees progress
  // while an operation finishes.
  void stopping();
  // A service that stops because it could not serve says so: the control manager then shows a
  // failure rather than a clean stop. It runs no recovery action for it: those follow such a stop
  // only with the failure-actions flag set, and the installer sets neither the flag nor actions.
  void stopped(bool failed = false);

 private:
  [[nodiscard]] std::expected<void, std::string> report(DWORD state, DWORD wait_hint,
                                                        bool failed = false);

  SERVICE_STATUS_HANDLE handle_;
  std::mutex mutex_;
  DWORD check_point_ = 0;
};

// How long the control manager is to wait for the next stop-pending report; the server reports
// every two seconds while the operation under way finishes.
inline constexpr DWORD kStopWaitHint = 10000;

// The service-specific exit code of a service whose pipe server failed; the log says why.
inline constexpr DWORD kServeFailed = 1;

// What the control handler is given: the stop flag it sets, the pipe it wakes and where it
// reports the stop as pending (none in tests).
struct ControlContext {
  std::shared_ptr<StopFlag> stop;
  std::wstring pipe_name = service::pipe_name();
  std::atomic<StatusReporter*> status{nullptr};
};

// The control handler: stop (1) and shutdown (5) set the flag, report the stop as pending and
// wake the pipe server; interrogate (4) does nothing; every other control is answered with
// ERROR_CALL_NOT_IMPLEMENTED.
DWORD WINAPI on_service_control(DWORD control, DWORD event_type, LPVOID event_data, LPVOID context);

// The service entry handed to the control manager; its start arguments are not used.
void WINAPI service_main(DWORD argc, LPWSTR* argv);

// From the handler's registration to the stopped report; logs "started", "stopped" and
// "service error: {}" to service.log beside the executable. A pipe server that could not serve
// ends in a stopped report with ERROR_SERVICE_SPECIFIC_ERROR and kServeFailed.
void run_service();

}  // namespace tovrin::service
