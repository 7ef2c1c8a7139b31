#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "connection.hpp"
#include "operations.hpp"
#include "tovrin/win/handle.hpp"

namespace tovrin::service {

// Set once by the control handler (main thread), read by the pipe server (service thread). The
// event wakes a server that waits for a client, so a stop is never lost between two clients.
class StopFlag {
 public:
  StopFlag() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  void set() {
    flag_.exchange(true);
    if (event_) SetEvent(event_.get());
  }
  bool is_set() const { return flag_.load(); }
  // Null when it could not be made; the server then refuses to start.
  HANDLE event() const { return event_.get(); }

 private:
  std::atomic<bool> flag_{false};
  win::UniqueHandle event_;
};

// The pipe's name in the form the system takes.
std::wstring pipe_name();

struct ServeOptions {
  std::wstring pipe_name = service::pipe_name();
  // How long an allowed client may take to send its request line, and then to read the reply and
  // close its end. Waits run side by side, so a slow client holds only its own instance.
  std::chrono::milliseconds client_io_limit{2000};
  // Instances of the pipe, all created at the start and all ours, so that no other process can
  // add one; a client that is slow, silent or refused keeps the others free.
  unsigned instances = 8;
  // Called every few seconds while a stop waits for the operation under way: the service host
  // tells the control manager it is still stopping.
  std::function<void()> while_stopping;
};

// Serves the pipe until the stop flag is set: every instance waits for a client at the same
// time; a refused caller is disconnected as soon as it is refused; an allowed one has
// `client_io_limit` to send its line and again to take the reply. Operations run one at a time on
// a thread of their own, in the order their requests came; pings and refusals are answered
// meanwhile. A stop cancels every wait at once; an operation that runs is finished and answered
// first, those still waiting are dropped. Refused callers, and every request of allowed ones,
// are logged through CallerLog.
// Fails at once, with the system's text, when the pipe cannot be set up: "security descriptor: ",
// "create pipe: " (access denied: another process owns the name or one of its instances) or
// "create event: "; fails later with "wait: " and the text should waiting itself fail.
[[nodiscard]] std::expected<void, std::string> serve_pipe(const std::string& service_path,
                                                          StopFlag& stop, Operations& ops,
                                                          const LogFn& log,
                                                          const ServeOptions& options = {});

// Opens the pipe once as a client and closes it again: wakes a server that waits for a client.
void wake_pipe(const std::wstring& pipe_name);

}  // namespace tovrin::service
