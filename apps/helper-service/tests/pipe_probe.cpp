// A pipe client for the service's tests.
//   probe PIPE send FILE    writes FILE's bytes, prints the reply line (or what came) to stdout
//   probe PIPE silent       writes nothing, prints the reply
//   probe PIPE close FILE   writes FILE's bytes and closes without reading
//   probe PIPE app N        N times what applying fixes does through the application's own
//                           client (a restore point, then enable_adapters), one line per call:
//                           "ok" or the error; the client neither waits nor retries
// For send, silent and close the pipe may not exist yet (a service still starting) or be busy
// with the client before: opening is retried for up to 20 s.
// Exit code 3 when the pipe cannot be opened, with the error code on stderr.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tovrin/platform_windows/windows_platform.hpp"

namespace {

std::string narrow(std::wstring_view text) {
  return std::string(text.begin(), text.end());
}

int app_calls(const wchar_t* pipe_name, int rounds) {
  tovrin::platform_windows::WindowsPlatform platform({.pipe_name = narrow(pipe_name)});
  std::string lines;
  for (int i = 0; i < rounds; ++i) {
    auto restore_point = platform.create_restore_point();
    lines += restore_point ? "ok\n" : restore_point.error().display() + "\n";
    auto adapters = platform.enable_adapters();
    lines += adapters ? "ok\n" : adapters.error().display() + "\n";
  }
  _setmode(_fileno(stdout), _O_BINARY);
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring mode = argv[2];
  if (mode == L"app") return argc < 4 ? 2 : app_calls(argv[1], std::stoi(argv[3]));
  std::string request;
  if (mode != L"silent") {
    if (argc < 4) return 2;
    std::ifstream in(argv[3], std::ios::binary);
    request.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int i = 0; i < 400; ++i) {
    pipe = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
    DWORD error = GetLastError();
    if (pipe != INVALID_HANDLE_VALUE || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PIPE_BUSY))
      break;
    Sleep(50);
  }
  if (pipe == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "open failed %lu\n", GetLastError());
    return 3;
  }
  DWORD n = 0;
  if (!request.empty())
    WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &n, nullptr);
  if (mode == L"close") {
    CloseHandle(pipe);
    return 0;
  }
  std::string reply;
  char buffer[1024];
  while (reply.find('\n') == std::string::npos &&
         ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    reply.append(buffer, n);
  }
  CloseHandle(pipe);
  _setmode(_fileno(stdout), _O_BINARY);
  std::fwrite(reply.data(), 1, reply.size(), stdout);
  return 0;
}
