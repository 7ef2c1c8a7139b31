/*
 * Drives the service control handler with each control code against a fresh named pipe. Stop and
 * shutdown must set the stop flag, signal its event and briefly connect to the pipe so a blocked
 * server wakes. Interrogate is accepted without stopping, and the other controls are refused with
 * ERROR_CALL_NOT_IMPLEMENTED.
 */
#include <gtest/gtest.h>

#include <string>

#include "service_host.hpp"
#include "tovrin/win/handle.hpp"

namespace tovrin::service {
namespace {

using win::UniqueHandle;

TEST(ControlHandler, StopAndShutdownSetTheFlagAndWakeThePipe) {
  struct Case {
    DWORD control;
    DWORD returns;
    bool stops;
  } cases[] = {
      {SERVICE_CONTROL_STOP, NO_ERROR, true},
      {SERVICE_CONTROL_SHUTDOWN, NO_ERROR, true},
      {SERVICE_CONTROL_INTERROGATE, NO_ERROR, false},
      {SERVICE_CONTROL_PAUSE, ERROR_CALL_NOT_IMPLEMENTED, false},
      {SERVICE_CONTROL_CONTINUE, ERROR_CALL_NOT_IMPLEMENTED, false},
      {SERVICE_CONTROL_PARAMCHANGE, ERROR_CALL_NOT_IMPLEMENTED, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The process id and case index keep each pipe name apart from other test runs and from
    // earlier cases.
    std::wstring name = L"\\\\.\\pipe\\tovrin-control-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(n++);
    UniqueHandle pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512,
                                       512, 0, nullptr));
    ASSERT_TRUE(pipe.valid());
    ControlContext context{std::make_shared<StopFlag>(), name};
    EXPECT_EQ(on_service_control(c.control, 0, nullptr, &context), c.returns) << c.control;
    EXPECT_EQ(context.stop->is_set(), c.stops) << c.control;
    EXPECT_EQ(WaitForSingleObject(context.stop->event(), 0) == WAIT_OBJECT_0, c.stops);
    if (c.stops) {
      // The wake-up client came and went before the server waited.
      BOOL connected = ConnectNamedPipe(pipe.get(), nullptr);
      DWORD error = connected ? 0 : GetLastError();
      // ERROR_NO_DATA means the client already closed, and ERROR_PIPE_CONNECTED means it is still
      // attached.
      EXPECT_TRUE(error == ERROR_NO_DATA || error == ERROR_PIPE_CONNECTED) << error;
    }
  }
}

}  // namespace
}  // namespace tovrin::service
