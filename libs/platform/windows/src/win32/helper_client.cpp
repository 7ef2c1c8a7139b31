#include "helper_client.hpp"

#include <windows.h>

#include <cstring>

#include "tovrin/win/handle.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::platform_windows {

using win::system_error_text;
using win::to_wide;
using win::UniqueHandle;

namespace {

constexpr std::size_t kReadChunk = 8192;

core::PlatformResult<void> write_all(HANDLE pipe, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return std::unexpected(core::PlatformError::os(system_error_text(GetLastError())));
    }
    if (written == 0)
      return std::unexpected(core::PlatformError::os("failed to write whole buffer"));
    bytes.remove_prefix(written);
  }
  return {};
}

// Up to and including the first line feed, at most kLineLimit bytes, or what came before the
// service closed its end.
core::PlatformResult<std::string> read_line(HANDLE pipe) {
  std::string line;
  char buffer[kReadChunk];
  while (line.size() < protocol::kLineLimit) {
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr)) {
      DWORD error = GetLastError();
      // The service closed its end: by closing its handle (broken pipe) or by disconnecting the
      // instance (not connected). Either way the stream has ended.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) break;
      // A message longer than the buffer: what did arrive is data like any other.
      if (error != ERROR_MORE_DATA) {
        return std::unexpected(core::PlatformError::os(system_error_text(error)));
      }
    } else if (got == 0) {
      break;
    }
    std::string_view chunk(buffer, got);
    auto lf = chunk.find('\n');
    if (lf != std::string_view::npos) chunk = chunk.substr(0, lf + 1);
    chunk = chunk.substr(0, protocol::kLineLimit - line.size());
    line.append(chunk);
    if (lf != std::string_view::npos) break;
  }
  return line;
}

}  // namespace

core::PlatformResult<protocol::Response> send_request(const std::string& pipe_name,
                                                      const protocol::Request& request) {
  std::wstring name = to_wide(pipe_name);
  UniqueHandle pipe(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!pipe.valid()) return std::unexpected(core::PlatformError::needs_admin());
  if (auto sent = write_all(pipe.get(), protocol::write_request(request)); !sent) {
    return std::unexpected(sent.error());
  }
  auto line = read_line(pipe.get());
  if (!line) return std::unexpected(line.error());
  auto response = protocol::parse_response(*line);
  if (!response) return std::unexpected(core::PlatformError::os(response.error()));
  return std::move(*response);
}

core::PlatformError error_from_reply(const protocol::Response::Error& error) {
  std::string_view message = error.message;
  constexpr std::string_view kPrefix = "os error: ";
  if (message.starts_with(kPrefix)) message.remove_prefix(kPrefix.size());
  return core::PlatformError::os(std::string(message));
}

core::PlatformResult<void> call_helper(const std::string& pipe_name,
                                       const protocol::Request& request, std::string_view context) {
  auto response = send_request(pipe_name, request);
  if (!response) return std::unexpected(response.error());
  const auto* error = std::get_if<protocol::Response::Error>(&response->value);
  if (!error) return {};
  if (error->kind == protocol::ErrorKind::not_found) {
    return std::unexpected(core::PlatformError::not_found(std::string(context)));
  }
  return std::unexpected(error_from_reply(*error));
}

}  // namespace tovrin::platform_windows
