#include "helper_client.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <expected>

#include "tovrin/base/result.hpp"
#include "tovrin/protocol/line_reader.hpp"
#include "tovrin/protocol/names.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/text.hpp"
#include "tovrin/win/wait.hpp"

namespace tovrin::platform_windows {

using win::millis_until;
using win::system_error_text;
using win::to_wide;
using win::UniqueHandle;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 8192;
constexpr DWORD kPathUnits = 32768;

core::PlatformError timed_out() {
  return core::PlatformError::os(std::string(kHelperTimeout));
}

// A path as Windows resolves it: absolute, dots and forward slashes resolved, long names.
std::wstring normalized(const std::wstring& path) {
  std::wstring full(kPathUnits, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), kPathUnits, full.data(), nullptr);
  if (n == 0 || n >= kPathUnits) return path;
  full.resize(n);
  std::wstring long_form(kPathUnits, L'\0');
  n = GetLongPathNameW(full.c_str(), long_form.data(), kPathUnits);
  if (n == 0 || n >= kPathUnits) return full;
  long_form.resize(n);
  return long_form;
}

bool same_text(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring own_folder() {
  std::wstring path = win::own_executable_path();
  auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Whether the process at the pipe's other end is the helper service: the service control
// manager must report the service running in exactly that process. Any program may create a pipe
// of the same name while the service is not running, and a user may start the service's own
// file with code of theirs loaded into it: neither runs in the process the manager started. The
// process itself is asked only as a second check, where this user may open it (a LocalSystem
// service's process lets only SYSTEM and administrators with full rights in): its program must
// then be the service's file.
bool server_is_service(HANDLE pipe, const WindowsPlatformOptions& options) {
  ULONG pid = 0;
  if (!GetNamedPipeServerProcessId(pipe, &pid) || pid == 0) return false;
  const auto service = options.service_process(options.helper_service_name);
  if (!service || *service != pid) return false;
  const auto program = options.program_of(pid);
  if (!program) return true;
  const std::wstring image = to_wide(*program);
  const std::wstring expected = options.helper_service_path.empty()
                                    ? own_folder() + to_wide(protocol::kServiceExecutable)
                                    : to_wide(options.helper_service_path);
  // Resolving the paths asks the file system, so only when the texts differ.
  return same_text(image, expected) || same_text(normalized(image), normalized(expected));
}

// Opens the pipe, waiting for a free instance while all are busy, up to `busy_until`.
UniqueHandle open_pipe(const std::wstring& name, Clock::time_point busy_until) {
  for (;;) {
    // Identification only: a server may learn who calls, never act as the caller.
    // Reading and writing data is all a client needs, and all the pipe grants users.
    UniqueHandle pipe(CreateFileW(
        name.c_str(), GENERIC_READ | FILE_WRITE_DATA,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe.valid() || GetLastError() != ERROR_PIPE_BUSY) return pipe;
    DWORD left = millis_until(busy_until);
    if (left == 0) return {};
    // 0 would mean the pipe's default wait.
    if (!WaitNamedPipeW(name.c_str(), left) && GetLastError() == ERROR_FILE_NOT_FOUND) return {};
  }
}

// One overlapped read or write on the pipe, waited for until the deadline and cancelled past it.
class PipeIo {
 public:
  explicit PipeIo(HANDLE pipe) : pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  // The bytes moved, or the error code (ERROR_TIMEOUT past the deadline).
  [[nodiscard]] std::expected<DWORD, DWORD> read(char* buffer, DWORD size,
                                                 Clock::time_point deadline) {
    return run(deadline,
               [&](OVERLAPPED* ov) { return ReadFile(pipe_, buffer, size, nullptr, ov); });
  }
  [[nodiscard]] std::expected<DWORD, DWORD> write(std::string_view bytes,
                                                  Clock::time_point deadline) {
    return run(deadline, [&](OVERLAPPED* ov) {
      return WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, ov);
    });
  }

 private:
  template <class Start>
  [[nodiscard]] std::expected<DWORD, DWORD> run(Clock::time_point deadline, Start start) {
    if (!event_.valid()) return std::unexpected(GetLastError());
    OVERLAPPED ov{};
    ov.hEvent = event_.get();
    ResetEvent(event_.get());
    DWORD n = 0;
    if (!start(&ov)) {
      DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING) return std::unexpected(error);
      if (WaitForSingleObject(event_.get(), millis_until(deadline)) != WAIT_OBJECT_0) {
        CancelIoEx(pipe_, &ov);
        // It may have finished before the cancel took: then it counts, as a whole request line
        // that went out is one the service acts on.
        if (GetOverlappedResult(pipe_, &ov, &n, TRUE)) return n;
        return std::unexpected(static_cast<DWORD>(ERROR_TIMEOUT));
      }
    }
    if (!GetOverlappedResult(pipe_, &ov, &n, TRUE)) return std::unexpected(GetLastError());
    return n;
  }

  HANDLE pipe_;
  UniqueHandle event_;
};

core::PlatformError io_error(DWORD code) {
  return code == ERROR_TIMEOUT ? timed_out() : core::PlatformError::os(system_error_text(code));
}

[[nodiscard]] core::PlatformResult<void> write_all(PipeIo& io, std::string_view bytes,
                                                   Clock::time_point deadline) {
  while (!bytes.empty()) {
    TOVRIN_TRY_WRAP(written, io_error, io.write(bytes, deadline));
    if (*written == 0)
      return std::unexpected(core::PlatformError::os("failed to write whole buffer"));
    bytes.remove_prefix(*written);
  }
  return {};
}

// The reply line, its line feed included; or what came before the service closed its end, or
// the first kLineLimit bytes when no line feed came within them.
[[nodiscard]] core::PlatformResult<std::string> read_line(PipeIo& io, Clock::time_point deadline) {
  protocol::LineReader reader;
  char buffer[kReadChunk];
  for (;;) {
    auto got = io.read(buffer, sizeof buffer, deadline);
    DWORD n = got.value_or(0);
    if (!got) {
      DWORD error = got.error();
      // The service closed its end: by closing its handle (broken pipe) or by disconnecting the
      // instance (not connected). Either way the stream has ended.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) break;
      // A message longer than the buffer: what did arrive is data like any other.
      if (error != ERROR_MORE_DATA) return std::unexpected(io_error(error));
    } else if (n == 0) {
      break;
    }
    switch (reader.add(std::string_view(buffer, n))) {
      case protocol::LineReader::Status::done:
        return reader.line() + '\n';
      case protocol::LineReader::Status::too_long:
        return reader.line().substr(0, protocol::kLineLimit);
      case protocol::LineReader::Status::more:
        break;
    }
  }
  return reader.line();
}

}  // namespace

core::PlatformResult<protocol::Response> send_request(const WindowsPlatformOptions& options,
                                                      const protocol::Request& request) {
  auto started = Clock::now();
  auto deadline = started + options.helper_call_limit;
  auto busy_until = std::min(deadline, started + options.helper_busy_wait);
  UniqueHandle pipe = open_pipe(to_wide(options.pipe_name), busy_until);
  if (!pipe.valid()) return std::unexpected(core::PlatformError::needs_admin());
  // Nothing is sent to a pipe that another program made: to the user, no helper is there.
  if (!server_is_service(pipe.get(), options)) {
    return std::unexpected(core::PlatformError::needs_admin());
  }
  PipeIo io(pipe.get());
  // The service acts only on a whole line, whose line feed goes last: a write that fails has
  // asked for nothing.
  TOVRIN_TRY_VOID(write_all(io, protocol::write_request(request), deadline));
  // From here the service may have made the change, whatever stops the reply from being read:
  // the time limit, a broken pipe, a reply cut short, too long or unreadable.
  auto line = read_line(io, deadline);
  if (!line) return std::unexpected(std::move(line.error()).with_unknown_outcome());
  auto response = protocol::parse_response(*line);
  if (!response) {
    return std::unexpected(
        core::PlatformError::os(std::move(response.error())).with_unknown_outcome());
  }
  return std::move(*response);
}

std::optional<std::uint32_t> running_service_process(const std::string& service) {
  win::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return std::nullopt;
  win::UniqueServiceHandle handle(
      OpenServiceW(manager.get(), to_wide(service).c_str(), SERVICE_QUERY_STATUS));
  if (!handle) return std::nullopt;
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(handle.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                            sizeof status, &needed) ||
      status.dwCurrentState != SERVICE_RUNNING || status.dwProcessId == 0) {
    return std::nullopt;
  }
  return status.dwProcessId;
}

std::optional<std::string> process_program(std::uint32_t process_id) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process.valid()) return std::nullopt;
  std::wstring image(kPathUnits, L'\0');
  DWORD size = kPathUnits;
  if (!QueryFullProcessImageNameW(process.get(), 0, image.data(), &size)) return std::nullopt;
  image.resize(size);
  return win::from_wide_wtf8(image);
}

core::PlatformError error_from_reply(const protocol::Response::Error& error) {
  std::string_view message = error.message;
  constexpr std::string_view kPrefix = "os error: ";
  if (message.starts_with(kPrefix)) message.remove_prefix(kPrefix.size());
  return core::PlatformError::os(std::string(message));
}

core::PlatformResult<void> call_helper(const WindowsPlatformOptions& options,
                                       const protocol::Request& request, std::string_view context) {
  TOVRIN_TRY(response, send_request(options, request));
  const auto* error = std::get_if<protocol::Response::Error>(&response->value);
  if (!error) return {};
  if (error->kind == protocol::ErrorKind::not_found) {
    return std::unexpected(core::PlatformError::not_found(std::string(context)));
  }
  return std::unexpected(error_from_reply(*error));
}

}  // namespace tovrin::platform_windows
