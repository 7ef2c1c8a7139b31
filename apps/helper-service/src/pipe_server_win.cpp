#include "pipe_server.hpp"

#include <sddl.h>

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "tovrin/win/handle.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

using win::from_wide;
using win::UniqueHandle;

using Clock = std::chrono::steady_clock;

constexpr wchar_t kPipeSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;AU)";
constexpr DWORD kBufferSize = 16384;
constexpr DWORD kImageNameUnits = 1024;

// Waits for an overlapped operation until the deadline; past it the operation is cancelled.
// Returns the bytes moved, or nothing when it failed or took too long.
std::optional<DWORD> finish(HANDLE pipe, OVERLAPPED& ov, BOOL started, Clock::time_point deadline) {
  DWORD n = 0;
  if (!started && GetLastError() != ERROR_IO_PENDING) return std::nullopt;
  if (!started) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    DWORD wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
    if (WaitForSingleObject(ov.hEvent, wait) != WAIT_OBJECT_0) {
      CancelIoEx(pipe, &ov);
      GetOverlappedResult(pipe, &ov, &n, TRUE);
      return std::nullopt;
    }
  }
  if (!GetOverlappedResult(pipe, &ov, &n, TRUE)) return std::nullopt;
  return n;
}

class Win32PipeConnection : public PipeConnection {
 public:
  // `before_reply` runs once, just before the reply is written.
  Win32PipeConnection(HANDLE pipe, std::chrono::milliseconds limit,
                      std::function<void()> before_reply)
      : pipe_(pipe),
        limit_(limit),
        deadline_(Clock::now() + limit),
        event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        before_reply_(std::move(before_reply)) {}

  std::string caller_path() override {
    ULONG pid = 0;
    if (!GetNamedPipeClientProcessId(pipe_, &pid)) return {};
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process.valid()) return {};
    wchar_t buffer[kImageNameUnits];
    DWORD size = kImageNameUnits;
    if (!QueryFullProcessImageNameW(process.get(), 0, buffer, &size)) return {};
    return from_wide(std::wstring_view(buffer, size));
  }

  std::size_t read(char* buffer, std::size_t capacity) override {
    if (!event_.valid()) return 0;
    OVERLAPPED ov{};
    ov.hEvent = event_.get();
    ResetEvent(event_.get());
    BOOL started = ReadFile(pipe_, buffer, static_cast<DWORD>(capacity), nullptr, &ov);
    return finish(pipe_, ov, started, deadline_).value_or(0);
  }

  void write(std::string_view bytes) override {
    if (before_reply_) std::exchange(before_reply_, nullptr)();
    if (!event_.valid()) return;
    // The client gets the same time again to read the reply and close its end.
    deadline_ = Clock::now() + limit_;
    OVERLAPPED ov{};
    ov.hEvent = event_.get();
    ResetEvent(event_.get());
    BOOL started = WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &ov);
    finish(pipe_, ov, started, deadline_);
    wrote_ = true;
  }

  // Waits until the client has closed its end (so it has read what it wanted of the reply) or the
  // time is up; whatever else it sends is dropped.
  void linger() {
    if (!wrote_) return;
    char sink[1024];
    while (read(sink, sizeof sink) > 0) {
    }
  }

 private:
  HANDLE pipe_;
  std::chrono::milliseconds limit_;
  Clock::time_point deadline_;
  UniqueHandle event_;
  std::function<void()> before_reply_;
  bool wrote_ = false;
};

enum class Wait { connected, failed, stopped };

// One instance of the pipe and its wait for a client. Disconnected, it refuses clients (they see
// the pipe busy); listening, it takes the next one.
class Instance {
 public:
  explicit Instance(HANDLE pipe)
      : pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Instance() { cancel(); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  HANDLE get() const { return pipe_.get(); }

  // Starts listening for a client without waiting for one.
  void listen() {
    ov_ = OVERLAPPED{};
    ov_.hEvent = event_.get();
    state_ = Wait::failed;
    pending_ = false;
    if (!event_.valid()) return;
    if (ConnectNamedPipe(pipe_.get(), &ov_)) {
      state_ = Wait::connected;
      return;
    }
    DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) state_ = Wait::connected;
    pending_ = error == ERROR_IO_PENDING;
  }

  // Waits for the client of the last listen(), or for the stop.
  Wait wait(StopFlag& stop) {
    if (!pending_) return state_;
    HANDLE both[2] = {event_.get(), stop.event()};
    DWORD count = stop.event() != nullptr ? 2 : 1;
    DWORD woke = WaitForMultipleObjects(count, both, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) {
      cancel();
      return stop.is_set() ? Wait::stopped : Wait::failed;
    }
    pending_ = false;
    DWORD n = 0;
    return GetOverlappedResult(pipe_.get(), &ov_, &n, TRUE) ? Wait::connected : Wait::failed;
  }

  // Ends the connection (or the listening); the instance refuses clients until listen().
  void disconnect() {
    cancel();
    DisconnectNamedPipe(pipe_.get());
  }

 private:
  void cancel() {
    if (!pending_) return;
    DWORD n = 0;
    CancelIoEx(pipe_.get(), &ov_);
    GetOverlappedResult(pipe_.get(), &ov_, &n, TRUE);
    pending_ = false;
  }

  UniqueHandle pipe_;
  UniqueHandle event_;
  OVERLAPPED ov_{};
  Wait state_ = Wait::failed;
  bool pending_ = false;
};

// A new instance takes clients at once. Connecting to it from here and disconnecting it again
// leaves it refusing them; false when a client got there first (it is then connected to that
// client).
bool park(Instance& instance, const std::wstring& pipe_name) {
  HANDLE plug = CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (plug == INVALID_HANDLE_VALUE) return false;
  CloseHandle(plug);
  instance.disconnect();
  return true;
}

}  // namespace

std::expected<void, std::string> serve_pipe(const std::string& service_path, StopFlag& stop,
                                            Operations& ops, const LogFn& log,
                                            const ServeOptions& options) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeSddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return std::unexpected(fmt::format("security descriptor: {}", GetLastError()));
  }
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  // Two instances, both always ours, so that no other process can add one. One serves a client
  // while the other refuses everyone; just before the reply goes out the other starts listening,
  // so the same client's next call finds it ready however soon it comes.
  auto create = [&](DWORD first) {
    return CreateNamedPipeW(
        options.pipe_name.c_str(), PIPE_ACCESS_DUPLEX | first | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 2,
        kBufferSize, kBufferSize, 0, &sa);
  };
  HANDLE raw = create(FILE_FLAG_FIRST_PIPE_INSTANCE);
  DWORD create_error = GetLastError();
  std::unique_ptr<Instance> first, second;
  if (raw != INVALID_HANDLE_VALUE) {
    first = std::make_unique<Instance>(raw);
    bool parked = park(*first, options.pipe_name);
    raw = create(0);
    create_error = GetLastError();
    if (raw != INVALID_HANDLE_VALUE) {
      second = std::make_unique<Instance>(raw);
      // A client that came before the first could be parked is served first.
      if (!parked) {
        std::swap(first, second);
        park(*first, options.pipe_name);
      }
    }
  }
  LocalFree(descriptor);
  if (!second) return std::unexpected(fmt::format("create pipe: {}", create_error));

  Instance* idle = first.get();
  Instance* active = second.get();
  active->listen();
  for (;;) {
    if (stop.is_set()) return {};
    Wait waited = active->wait(stop);
    bool idle_listens = false;
    auto open_idle = [&] {
      if (!std::exchange(idle_listens, true)) idle->listen();
    };
    // The wake-up connection of a stop request is neither logged nor answered.
    if (waited == Wait::connected && !stop.is_set()) {
      Win32PipeConnection connection(active->get(), options.client_io_limit, open_idle);
      serve_connection(connection, service_path, ops, log);
      connection.linger();
    }
    open_idle();
    active->disconnect();
    std::swap(idle, active);
    if (stop.is_set()) return {};
  }
}

void wake_pipe(const std::wstring& pipe_name) {
  HANDLE h = CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

}  // namespace tovrin::service
