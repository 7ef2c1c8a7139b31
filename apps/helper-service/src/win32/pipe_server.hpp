#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <string>

#include "connection.hpp"
#include "operations.hpp"

namespace tovrin::service {

inline constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\tovrin";

// Set once by the control handler (main thread), read by the pipe server (service thread). The
// event wakes a server that waits for a client, so a stop is never lost between two clients.
class StopFlag {
 public:
  StopFlag() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~StopFlag() {
    if (event_ != nullptr) CloseHandle(event_);
  }
  StopFlag(const StopFlag&) = delete;
  StopFlag& operator=(const StopFlag&) = delete;

  void set() {
    flag_.exchange(true);
    if (event_ != nullptr) SetEvent(event_);
  }
  bool is_set() const { return flag_.load(); }
  HANDLE event() const { return event_; }

 private:
  std::atomic<bool> flag_{false};
  HANDLE event_;
};

struct ServeOptions {
  std::wstring pipe_name = kPipeName;
  // How long an allowed client may take to send its request line, and then to read the reply and
  // close its end. Waits run side by side, so a slow client holds only its own instance.
  std::chrono::milliseconds client_io_limit{2000};
  // Instances of the pipe, all created at the start and all ours, so that no other process can
  // add one; a client that is slow, silent or refused keeps the others free.
  unsigned instances = 8;
};

// Serves the pipe until the stop flag is set: every instance waits for a client at the same
// time; a refused caller is disconnected as soon as it is refused; an allowed one has
// `client_io_limit` to send its line and again to take the reply. Operations run one at a time on
// a thread of their own, in the order their requests came; pings and refusals are answered
// meanwhile. A stop cancels every wait at once; an operation that runs is finished and answered
// first, those still waiting are dropped. Fails at once with
// "security descriptor: {code}" or "create pipe: {code}" when the pipe cannot be set up (code 5:
// another process owns the name).
[[nodiscard]] std::expected<void, std::string> serve_pipe(const std::string& service_path,
                                                          StopFlag& stop, Operations& ops,
                                                          const LogFn& log,
                                                          const ServeOptions& options = {});

// Opens the pipe once as a client and closes it again: wakes a server that waits for a client.
void wake_pipe(const std::wstring& pipe_name);

}  // namespace tovrin::service
