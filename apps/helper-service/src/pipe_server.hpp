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
  // How long one client may take to send its request, and to read the reply and close. Without it
  // one client that never writes or never reads would hold the only pipe instance, and with it the
  // whole service.
  std::chrono::milliseconds client_io_limit{10000};
};

// Serves the pipe, one client at a time, until the stop flag is set. A client that comes while
// another is served finds the pipe busy; the same client's next call, however soon, does not.
// Fails at once with "security descriptor: {code}" or "create pipe: {code}" when the pipe cannot
// be set up (code 5: another process owns the name).
std::expected<void, std::string> serve_pipe(const std::string& service_path, StopFlag& stop,
                                            Operations& ops, const LogFn& log,
                                            const ServeOptions& options = {});

// Opens the pipe once as a client and closes it again: wakes a server that waits for a client.
void wake_pipe(const std::wstring& pipe_name);

}  // namespace tovrin::service
