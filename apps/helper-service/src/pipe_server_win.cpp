#include "pipe_server.hpp"

#include <sddl.h>

#include <fmt/format.h>
#include "win_util.hpp"

namespace tovrin::service {
namespace {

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
  Win32PipeConnection(HANDLE pipe, std::chrono::milliseconds limit)
      : pipe_(pipe),
        limit_(limit),
        deadline_(Clock::now() + limit),
        event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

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
  bool wrote_ = false;
};

enum class Wait { connected, failed, stopped };

Wait wait_for_client(HANDLE pipe, StopFlag& stop) {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event.valid()) return Wait::failed;
  OVERLAPPED ov{};
  ov.hEvent = event.get();
  if (ConnectNamedPipe(pipe, &ov)) return Wait::connected;
  DWORD error = GetLastError();
  if (error == ERROR_PIPE_CONNECTED) return Wait::connected;
  if (error != ERROR_IO_PENDING) return Wait::failed;
  HANDLE both[2] = {event.get(), stop.event()};
  DWORD count = stop.event() != nullptr ? 2 : 1;
  DWORD woke = WaitForMultipleObjects(count, both, FALSE, INFINITE);
  DWORD n = 0;
  if (woke != WAIT_OBJECT_0) {
    CancelIoEx(pipe, &ov);
    GetOverlappedResult(pipe, &ov, &n, TRUE);
    return stop.is_set() ? Wait::stopped : Wait::failed;
  }
  return GetOverlappedResult(pipe, &ov, &n, TRUE) ? Wait::connected : Wait::failed;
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
  HANDLE raw =
      CreateNamedPipeW(options.pipe_name.c_str(),
                       PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                       1, kBufferSize, kBufferSize, 0, &sa);
  DWORD create_error = GetLastError();
  LocalFree(descriptor);
  if (raw == INVALID_HANDLE_VALUE)
    return std::unexpected(fmt::format("create pipe: {}", create_error));
  UniqueHandle pipe(raw);

  for (;;) {
    if (stop.is_set()) return {};
    Wait waited = wait_for_client(pipe.get(), stop);
    // The wake-up connection of a stop request is neither logged nor answered.
    if (waited == Wait::connected && !stop.is_set()) {
      Win32PipeConnection connection(pipe.get(), options.client_io_limit);
      serve_connection(connection, service_path, ops, log);
      connection.linger();
    }
    DisconnectNamedPipe(pipe.get());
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
