#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "pipe_server.hpp"

namespace tovrin::service {

inline constexpr wchar_t kServiceName[] = L"tovrin";

// What the control handler is given: the stop flag it sets and the pipe it wakes.
struct ControlContext {
  std::shared_ptr<StopFlag> stop;
  std::wstring pipe_name = kPipeName;
};

// The control handler: stop (1) and shutdown (5) set the flag and wake the pipe server;
// interrogate (4) does nothing; every other control is answered with ERROR_CALL_NOT_IMPLEMENTED.
DWORD WINAPI on_service_control(DWORD control, DWORD event_type, LPVOID event_data, LPVOID context);

// The service entry handed to the control manager.
void WINAPI ffi_service_main(DWORD argc, LPWSTR* argv);

// From the handler's registration to the stopped report; logs "started", "stopped" and
// "service error: {}" to service.log beside the executable.
void run_service();

}  // namespace tovrin::service
