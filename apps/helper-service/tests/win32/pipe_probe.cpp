// A pipe client (and a squatter) for the service's tests.
//   probe PIPE send FILE       writes FILE's bytes, prints the reply line (or what came) to stdout
//   probe PIPE silent [MARK]   writes nothing, prints the reply; creates the file MARK once the
//                              pipe is open
//   probe PIPE close FILE      writes FILE's bytes and closes without reading
//   probe PIPE repeat N FILE   N times one after another: opens, writes FILE's bytes, reads the
//                              reply; prints the number of replies that came, a line feed and
//                              the last reply
//   probe PIPE trickle TEXT MS writes TEXT and a line feed one byte every MS milliseconds until a
//                              reply is there, then prints the reply
//   probe PIPE hammer STOP     until the file STOP exists: open, send a ping, read, and open
//                              again at once, keeping the last 16 connections open; a busy
//                              pipe is tried again at once. Prints the number of replies that
//                              came
// Through the application's own client (SERVER PID: the program and process id the pipe's server
// must have, taken for what the service control manager says of the service; without them, the
// service "tovrin" as the manager has it and tovrin-service.exe beside the probe):
//   probe PIPE app N [SERVER PID]  N times what applying fixes does (a restore point, then
//                                  enable_adapters), one line per call: "ok" or the error
//   probe PIPE ping N [SERVER PID] N times helper_available; prints how many answered true
//   probe PIPE dns [SERVER PID]    use_public_dns: "ok" and the settings it returned, or the error
//   probe PIPE restore ADAPTER SERVERS [SERVER PID]
//                                  restore_dns of one adapter (SERVERS: dotted addresses joined by
//                                  ",", or "-" for none): "ok" or the error
// And a program that takes the pipe's name while the service is not running:
//   probe PIPE squat READY STOP  creates the pipe, creates the file READY, then answers every
//                                client with an ok reply naming its own DNS servers and
//                                records each request line in READY; ends after a client once
//                                the file STOP exists
// For send, silent and close the pipe may not exist yet (a service still starting) or be busy
// with the client before: opening is retried for up to 20 s.
// Exit code 3 when the pipe cannot be opened or created, with the error code on stderr.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>

#include "tovrin/base/ipv4.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace {

namespace pw = tovrin::platform_windows;

constexpr std::size_t kHeldByHammer = 16;

std::string narrow(std::wstring_view text) {
  return std::string(text.begin(), text.end());
}

void print(const std::string& text) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

bool exists(const wchar_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

pw::WindowsPlatform platform_at(const wchar_t* pipe_name, int argc, wchar_t** argv, int server) {
  pw::WindowsPlatformOptions options;
  options.pipe_name = narrow(pipe_name);
  if (argc > server + 1) {
    options.helper_service_path = narrow(argv[server]);
    const std::uint32_t pid = static_cast<std::uint32_t>(std::stoul(argv[server + 1]));
    options.service_process = [pid](const std::string&) -> std::optional<std::uint32_t> {
      return pid;
    };
  }
  return pw::WindowsPlatform(options);
}

int app_calls(const pw::WindowsPlatform& platform, int rounds) {
  std::string lines;
  for (int i = 0; i < rounds; ++i) {
    auto restore_point = platform.create_restore_point();
    lines += restore_point ? "ok\n" : restore_point.error().display() + "\n";
    auto adapters = platform.enable_adapters();
    lines += adapters ? "ok\n" : adapters.error().display() + "\n";
  }
  print(lines);
  return 0;
}

int pings(const pw::WindowsPlatform& platform, int rounds) {
  int served = 0;
  for (int i = 0; i < rounds; ++i) served += platform.helper_available() ? 1 : 0;
  print(std::to_string(served));
  return 0;
}

int public_dns(const pw::WindowsPlatform& platform) {
  auto previous = platform.use_public_dns();
  if (!previous) {
    print(previous.error().display());
    return 0;
  }
  std::string out = "ok";
  for (const auto& setting : *previous) out += " " + setting.adapter;
  print(out);
  return 0;
}

int restore(const pw::WindowsPlatform& platform, const std::wstring& adapter,
            const std::wstring& servers) {
  tovrin::core::DnsSetting setting{narrow(adapter), {}};
  std::string list = narrow(servers);
  std::size_t start = 0;
  while (list != "-" && start < list.size()) {
    auto comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (auto address = tovrin::base::parse_ipv4(list.substr(start, comma - start))) {
      setting.servers.push_back(*address);
    }
    start = comma + 1;
  }
  auto done = platform.restore_dns({setting});
  print(done ? "ok" : done.error().display());
  return 0;
}

// Reads what a client sends up to its first line feed (or its end).
std::string read_line(HANDLE pipe) {
  std::string line;
  char c;
  DWORD got = 0;
  while (ReadFile(pipe, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
  return line;
}

int hammer(const wchar_t* pipe_name, const wchar_t* stop) {
  const std::string ping = "{\"op\":\"ping\"}\n";
  auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int replies = 0;
  // The last connections are kept open, as by a client that never lets go: only the server can
  // end them.
  std::deque<HANDLE> held;
  while (!exists(stop) && std::chrono::steady_clock::now() < give_up) {
    HANDLE pipe = CreateFileW(pipe_name, GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) continue;
    DWORD n = 0;
    WriteFile(pipe, ping.data(), static_cast<DWORD>(ping.size()), &n, nullptr);
    if (!read_line(pipe).empty()) ++replies;
    held.push_back(pipe);
    if (held.size() > kHeldByHammer) {
      CloseHandle(held.front());
      held.pop_front();
    }
  }
  for (HANDLE h : held) CloseHandle(h);
  print(std::to_string(replies));
  return 0;
}

int trickle(const wchar_t* pipe_name, const std::wstring& text, int delay_ms) {
  HANDLE pipe =
      CreateFileW(pipe_name, GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "open failed %lu\n", GetLastError());
    return 3;
  }
  std::string bytes = narrow(text) + "\n";
  for (char c : bytes) {
    DWORD available = 0;
    if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) break;
    DWORD n = 0;
    if (!WriteFile(pipe, &c, 1, &n, nullptr)) break;
    Sleep(static_cast<DWORD>(delay_ms));
  }
  print(read_line(pipe) + "\n");
  CloseHandle(pipe);
  return 0;
}

int squat(const wchar_t* pipe_name, const wchar_t* ready, const wchar_t* stop) {
  HANDLE pipe =
      CreateNamedPipeW(pipe_name, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "create failed %lu\n", GetLastError());
    return 3;
  }
  const std::string reply =
      "{\"status\":\"ok\",\"version\":1,\"dns\":[{\"adapter\":\"Ethernet\",\"servers\":"
      "[\"203.0.113.66\"]}]}\n";
  HANDLE log = CreateFileW(ready, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
  while (!exists(stop)) {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) break;
    std::string line = read_line(pipe) + "\n";
    DWORD n = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
    WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &n, nullptr);
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
  }
  CloseHandle(log);
  CloseHandle(pipe);
  return 0;
}

// Opens the pipe; one that does not exist yet (a service still starting) or is busy with the
// client before is tried again for up to 20 s.
HANDLE open_pipe(const wchar_t* pipe_name) {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int i = 0; i < 400; ++i) {
    pipe = CreateFileW(pipe_name, GENERIC_READ | FILE_WRITE_DATA,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
    DWORD error = GetLastError();
    if (pipe != INVALID_HANDLE_VALUE || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PIPE_BUSY))
      break;
    Sleep(50);
  }
  return pipe;
}

// Writes the request, reads up to the reply's line feed (or what came before the end) and closes
// the pipe.
std::string send_request(HANDLE pipe, const std::string& request) {
  DWORD n = 0;
  if (!request.empty())
    WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &n, nullptr);
  std::string reply;
  char buffer[1024];
  while (reply.find('\n') == std::string::npos &&
         ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    reply.append(buffer, n);
  }
  CloseHandle(pipe);
  return reply;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const wchar_t* pipe_name = argv[1];
  std::wstring mode = argv[2];
  if (mode == L"app" || mode == L"ping") {
    if (argc < 4) return 2;
    auto platform = platform_at(pipe_name, argc, argv, 4);
    int rounds = std::stoi(argv[3]);
    return mode == L"app" ? app_calls(platform, rounds) : pings(platform, rounds);
  }
  if (mode == L"dns") return public_dns(platform_at(pipe_name, argc, argv, 3));
  if (mode == L"restore") {
    if (argc < 5) return 2;
    return restore(platform_at(pipe_name, argc, argv, 5), argv[3], argv[4]);
  }
  if (mode == L"hammer") return argc < 4 ? 2 : hammer(pipe_name, argv[3]);
  if (mode == L"trickle") return argc < 5 ? 2 : trickle(pipe_name, argv[3], std::stoi(argv[4]));
  if (mode == L"squat") return argc < 5 ? 2 : squat(pipe_name, argv[3], argv[4]);

  std::string request;
  if (mode == L"send" || mode == L"close" || mode == L"repeat") {
    const wchar_t* file = mode == L"repeat" ? (argc < 5 ? nullptr : argv[4]) : argv[3];
    if (argc < 4 || file == nullptr) return 2;
    std::ifstream in(file, std::ios::binary);
    request.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (mode == L"repeat") {
    int replies = 0;
    std::string last;
    for (int i = std::stoi(argv[3]); i > 0; --i) {
      HANDLE pipe = open_pipe(pipe_name);
      if (pipe == INVALID_HANDLE_VALUE) break;
      last = send_request(pipe, request);
      if (!last.empty()) ++replies;
    }
    print(std::to_string(replies) + "\n" + last);
    return 0;
  }
  HANDLE pipe = open_pipe(pipe_name);
  if (pipe == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "open failed %lu\n", GetLastError());
    return 3;
  }
  if (mode == L"silent" && argc > 3) {
    CloseHandle(CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  if (mode == L"close") {
    DWORD n = 0;
    if (!request.empty())
      WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &n, nullptr);
    CloseHandle(pipe);
    return 0;
  }
  print(send_request(pipe, request));
  return 0;
}
