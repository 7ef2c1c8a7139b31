// The cost of one call through the service's pipe server, against a bare pipe server that only
// reads a line and answers it. Every round trip is a whole call: open, one line out, one line in,
// close. The clients run in a copy of this program named tovrin-app.exe beside a (never started)
// tovrin-service.exe, so the server's caller check passes as it does for the app.
//   wine build/windows/bench/pipe_round_trip_bench.exe [ROUND_TRIPS]
// Prints the mean and median of each kind of round trip in microseconds.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "log_file.hpp"
#include "pipe_server.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/text.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tovrin;
using service::DnsSetting;
using service::PlatformResult;
using Clock = std::chrono::steady_clock;

constexpr char kPing[] = "{\"op\":\"ping\"}\n";
constexpr char kOk[] = "{\"status\":\"ok\",\"version\":1}\n";
const unsigned kInstances = service::ServeOptions{}.instances;

// Operations that are never called: a ping reaches none of them.
class NoOps : public service::Operations {
 public:
  PlatformResult<void> set_machine_startup(const std::string&, bool) override { return {}; }
  PlatformResult<void> create_restore_point() override { return {}; }
  PlatformResult<std::vector<std::string>> enable_adapters() override { return {}; }
  PlatformResult<void> disable_adapters(const std::vector<std::string>&) override { return {}; }
  PlatformResult<void> renew_ip() override { return {}; }
  PlatformResult<std::vector<DnsSetting>> use_public_dns() override { return {}; }
  PlatformResult<void> restore_dns(const std::vector<DnsSetting>&) override { return {}; }
};

std::string read_line(HANDLE pipe) {
  std::string line;
  char buffer[256];
  DWORD n = 0;
  while (line.find('\n') == std::string::npos &&
         ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    line.append(buffer, n);
  }
  return line;
}

// The bare server: as many instances as the service's, each on its own thread, answering every
// line with kOk.
void bare_server(const std::wstring& name, HANDLE stop) {
  auto serve = [&] {
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 2, 16384, 16384,
                                   0, nullptr);
    while (WaitForSingleObject(stop, 0) != WAIT_OBJECT_0) {
      if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) break;
      if (read_line(pipe).empty()) {
        DisconnectNamedPipe(pipe);
        continue;
      }
      DWORD n = 0;
      WriteFile(pipe, kOk, sizeof kOk - 1, &n, nullptr);
      char sink[64];
      while (ReadFile(pipe, sink, sizeof sink, &n, nullptr) && n > 0) {
      }
      DisconnectNamedPipe(pipe);
    }
    CloseHandle(pipe);
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < kInstances; ++i) threads.emplace_back(serve);
  for (auto& t : threads) t.join();
}

void report(const char* what, std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  double sum = 0;
  for (double m : micros) sum += m;
  std::printf("%-34s mean %8.1f us   median %8.1f us   (%zu)\n", what, sum / micros.size(),
              micros[micros.size() / 2], micros.size());
  std::fflush(stdout);
}

int client(const std::wstring& pipe, const std::string& kind, int rounds, const std::string& server,
           std::uint32_t server_pid) {
  std::vector<double> micros;
  platform_windows::WindowsPlatformOptions options;
  options.pipe_name = win::from_wide(pipe);
  // The bench's server stands in for the service the service control manager would name.
  options.service_process = [server_pid](const std::string&) -> std::optional<std::uint32_t> {
    return server_pid;
  };
  options.helper_service_path = server;
  platform_windows::WindowsPlatform platform(options);
  for (int i = 0; i < rounds + rounds / 10; ++i) {
    auto began = Clock::now();
    bool ok = false;
    if (kind == "app") {
      ok = platform.helper_available();
    } else {
      HANDLE h = INVALID_HANDLE_VALUE;
      while (h == INVALID_HANDLE_VALUE) {
        h = CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_PIPE_BUSY) return 3;
      }
      DWORD n = 0;
      WriteFile(h, kPing, sizeof kPing - 1, &n, nullptr);
      ok = read_line(h) == kOk;
      CloseHandle(h);
    }
    auto took = std::chrono::duration<double, std::micro>(Clock::now() - began).count();
    if (!ok) return 4;
    if (i >= rounds / 10) micros.push_back(took);  // the first tenth warms up
  }
  std::string what = std::string(kind == "app" ? "app's client" : "bare client") + ", " +
                     (server.empty() ? "bare server" : "service's server");
  report(what.c_str(), std::move(micros));
  return 0;
}

int run_child(const fs::path& exe, const std::wstring& args) {
  std::wstring line = L"\"" + exe.wstring() + L"\" " + args;
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return -1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return static_cast<int>(code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Child: client PIPE KIND ROUNDS [SERVER SERVER_PID]
  if (argc >= 5 && std::wstring(argv[1]) == L"client") {
    return client(argv[2], win::from_wide(argv[3]), std::stoi(argv[4]),
                  argc > 6 ? win::from_wide(argv[5]) : std::string(),
                  argc > 6 ? static_cast<std::uint32_t>(std::stoul(argv[6])) : 0);
  }
  int rounds = argc > 1 ? std::max(1, std::stoi(argv[1])) : 2000;
  std::wstring self = win::own_executable_path();
  fs::path folder =
      fs::temp_directory_path() / ("tovrin-pipe-bench-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(folder);
  fs::path app = folder / "tovrin-app.exe";
  fs::copy_file(self, app, fs::copy_options::overwrite_existing);
  std::wstring suffix = std::to_wstring(GetCurrentProcessId());
  std::wstring n = std::to_wstring(rounds);
  int failed = 0;

  // The bare pipe.
  std::wstring bare_name = L"\\\\.\\pipe\\tovrin-bench-bare-" + suffix;
  HANDLE bare_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread bare([&] { bare_server(bare_name, bare_stop); });
  Sleep(100);
  failed |= run_child(app, L"client " + bare_name + L" bare " + n);
  SetEvent(bare_stop);
  for (unsigned i = 0; i < kInstances; ++i) service::wake_pipe(bare_name);
  bare.join();

  // The service's server, its log in the bench folder as the service's is beside it.
  std::wstring name = L"\\\\.\\pipe\\tovrin-bench-service-" + suffix;
  service::StopFlag stop;
  NoOps ops;
  service::LogFn log = [&](std::string_view text) { service::append_log(folder, text); };
  std::string service_path = win::from_wide((folder / "tovrin-service.exe").wstring());
  std::thread server([&] {
    auto served = service::serve_pipe(service_path, stop, ops, log, {.pipe_name = name});
    if (!served) std::fprintf(stderr, "%s\n", served.error().c_str());
  });
  Sleep(100);
  const std::wstring server_args = L" \"" + self + L"\" " + std::to_wstring(GetCurrentProcessId());
  failed |= run_child(app, L"client " + name + L" bare " + n + server_args);
  failed |= run_child(app, L"client " + name + L" app " + n + server_args);
  stop.set();
  server.join();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (failed != 0) std::fprintf(stderr, "a client failed (%d)\n", failed);
  return failed == 0 ? 0 : 1;
}
