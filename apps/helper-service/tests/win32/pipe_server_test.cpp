#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <windows.h>
// After windows.h.
#include <sddl.h>

#include "tovrin/testing/object_dacl.hpp"

#include "caller_log.hpp"
#include "fake_tool_folder.hpp"
#include "log_file.hpp"
#include "pipe_server.hpp"
#include "program_folder.hpp"
#include "service_host.hpp"
#include "support.hpp"
#include "system_operations.hpp"
#include "tools.hpp"
#include "tovrin/protocol/quoted.hpp"
#include "tovrin/testing/test_env.hpp"
#include "tovrin/win/child_process.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using win::from_wide;
using win::own_executable_path;
using win::SystemToolRunner;

using test::own_folder;
using test::service_process;
using test::utf8;

std::vector<std::string> lines_without_time(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    out.push_back(line.substr(line.find(' ') + 1));
    start = end + 1;
  }
  return out;
}

// Runs the probe client: `mode` is send, silent or close. The application's client in it trusts
// `server`, running as process `server_pid` (this test program, where the tests' servers run), as
// the service; without `server`, the service "tovrin" as the service control manager has it.
struct Probe {
  Probe(fs::path exe_, std::wstring pipe_, fs::path server_ = {},
        DWORD server_pid_ = GetCurrentProcessId())
      : exe(std::move(exe_)),
        pipe(std::move(pipe_)),
        server(std::move(server_)),
        server_pid(server_pid_) {}
  fs::path exe;
  std::wstring pipe;
  fs::path server;
  DWORD server_pid;
  TempDir scratch;
  int n = 0;

  // Any other mode, with its arguments after the pipe's name: what it printed.
  std::string call(std::vector<std::string> args, bool with_server = false) {
    args.insert(args.begin(), from_wide(pipe));
    if (with_server && !server.empty()) {
      args.push_back(utf8(server));
      args.push_back(std::to_string(server_pid));
    }
    SystemToolRunner runner;
    auto out = runner.run({utf8(exe), std::move(args), {}});
    EXPECT_TRUE(out) << out.error();
    return out ? out->out : std::string();
  }

  base::ToolOutput run(const std::string& mode, const std::string& bytes = {}) {
    auto request = scratch.path() / ("request-" + std::to_string(n++));
    std::ofstream(request, std::ios::binary) << bytes;
    SystemToolRunner runner;
    base::ToolCommand command{utf8(exe), {from_wide(pipe), mode}, {}};
    if (mode != "silent") command.args.push_back(utf8(request));
    auto out = runner.run(command);
    EXPECT_TRUE(out) << out.error();
    return out.value_or(base::ToolOutput{99, "", ""});
  }

  // The same bytes on `times` connections one after another: the number of replies that came,
  // and the last reply.
  std::pair<int, std::string> repeat(int times, const std::string& bytes) {
    auto request = scratch.path() / ("request-" + std::to_string(n++));
    std::ofstream(request, std::ios::binary) << bytes;
    auto out = call({"repeat", std::to_string(times), utf8(request)});
    auto end = out.find('\n');
    if (end == std::string::npos) return {0, out};
    return {std::stoi(out.substr(0, end)), out.substr(end + 1)};
  }

  // `rounds` times a restore point and then enable_adapters through the application's client:
  // one line per call, "ok" or the error's display text.
  std::string app_calls(int rounds) { return call({"app", std::to_string(rounds)}, true); }
};

// A refused caller is disconnected at once: it gets the refusal only when the reply was in the
// pipe before it read, else nothing.
bool refused(const std::string& reply) {
  return reply.empty() ||
         reply ==
             "{\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"caller not allowed\"}\n";
}

std::string repeated(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// With `hold` set, holds the first restore point until released.
class HeldOps : public test::FakeOps {
 public:
  bool hold = false;
  test_support::Latch entered{1};
  test_support::Latch release{1};
  PlatformResult<void> create_restore_point() override {
    if (hold && !held_) {
      held_ = true;
      entered.count_down();
      release.wait();
    }
    return test::FakeOps::create_restore_point();
  }

 private:
  bool held_ = false;
};

class PipeServer : public ::testing::Test {
 protected:
  TempDir install;  // the service's folder: the probe in it is "tovrin-app.exe"
  std::wstring pipe_name = L"\\\\.\\pipe\\tovrin-test-" + std::to_wstring(GetCurrentProcessId());
  StopFlag stop;
  HeldOps ops;
  std::mutex mu;
  std::vector<std::string> log_lines;
  std::thread server;
  std::expected<void, std::string> served;

  void start(std::chrono::milliseconds io_limit = std::chrono::milliseconds(10000)) {
    fs::copy_file(own_folder() / "service_pipe_probe.exe", install.path() / "tovrin-app.exe");
    std::string service_path = utf8(install.path() / "tovrin-service.exe");
    ServeOptions options{pipe_name, io_limit};
    options.instances = 8;
    server = std::thread([this, service_path, options] {
      served = serve_pipe(
          service_path, stop, ops,
          [this](std::string_view line) {
            std::lock_guard lock(mu);
            log_lines.emplace_back(line);
          },
          options);
    });
  }
  void finish() {
    stop.set();
    wake_pipe(pipe_name);
    server.join();
  }
  // The server runs in this test program, which the app's client must then trust.
  Probe app() {
    return Probe{install.path() / "tovrin-app.exe", pipe_name, fs::path(own_executable_path())};
  }
  Probe stranger() { return Probe{own_folder() / "service_pipe_probe.exe", pipe_name}; }
  // Starts the server and the app's call of an operation that stays running until
  // ops.release; returns once the operation has begun. `reply` gets its answer.
  std::thread start_held_operation(std::string& reply) {
    ops.hold = true;
    start();
    std::thread held(
        [this, &reply] { reply = app().run("send", "{\"op\":\"create_restore_point\"}\n").out; });
    ops.entered.wait();
    return held;
  }
};

TEST_F(PipeServer, ServesTheAppOneRequestAtATimeAndRefusesOthers) {
  start();
  auto app_client = app();
  EXPECT_EQ(app_client.run("send", "{\"op\":\"ping\"}\n").out,
            "{\"status\":\"ok\",\"version\":1}\n");
  EXPECT_EQ(app_client
                .run("send",
                     "{\"op\":\"set_machine_startup\",\"name\":\"OneDrive\",\"enabled\":false}\r\n")
                .out,
            "{\"status\":\"ok\",\"version\":1}\n");
  // Only the first line is answered.
  EXPECT_EQ(
      app_client.run("send", "{\"op\":\"renew_ip\"}\n{\"op\":\"create_restore_point\"}\n").out,
      "{\"status\":\"ok\",\"version\":1}\n");
  EXPECT_EQ(app_client.run("send", "{\"op\":\"Ping\"}\n").out,
            "{\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"unknown variant `Ping`, "
            "expected one of "
            "`ping`, `set_machine_startup`, `create_restore_point`, `enable_adapters`, "
            "`disable_adapters`, "
            "`renew_ip`, `use_public_dns`, `restore_dns` at line 1 column 12\"}\n");
  app_client.run("close", "{\"op\":\"renew_ip\"}");

  auto other = stranger();
  EXPECT_PRED1(refused, other.run("send", "{\"op\":\"renew_ip\"}\n").out);
  finish();

  ASSERT_TRUE(served) << served.error();
  EXPECT_EQ(ops.calls, (std::vector<std::string>{"set_machine_startup OneDrive off", "renew_ip"}));
  std::string probe_path = utf8(own_folder() / "service_pipe_probe.exe");
  std::string quoted_path = "\"";
  for (char c : probe_path) quoted_path += c == '\\' ? std::string("\\\\") : std::string(1, c);
  quoted_path += "\"";
  // No line for the wake-up connection of the stop. The app's line of the request it closed
  // early and the stranger's refusal may come in either order.
  ASSERT_EQ(log_lines.size(), 6u);
  std::sort(log_lines.begin() + 4, log_lines.end());
  EXPECT_EQ(log_lines, (std::vector<std::string>{
                           "ping: ok",
                           "set_machine_startup \"OneDrive\" enabled=false: ok",
                           "renew_ip: ok",
                           "rejected (13 bytes): unknown variant at line 1 column 12",
                           "rejected caller " + quoted_path,
                           "rejected: request too large or incomplete",
                       }));
}

// An allowed caller that sends long lines as fast as it can leaves the log short lines, and past
// its burst, one line that counts the rest.
TEST_F(PipeServer, RejectedLinesOfTheAppAreLoggedShortAndCounted) {
  start();
  const std::string line = "{\"op\":\"" + std::string(15990, 'x') + "\u202e\"}\n";
  auto client = app();
  const int burst = static_cast<int>(CallerLog::kBurst);
  auto [replies, last] = client.repeat(burst + 6, line);
  EXPECT_EQ(replies, burst + 6);
  EXPECT_TRUE(last.starts_with(
      "{\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"unknown variant `xxx"));
  EXPECT_EQ(client.run("send", "{\"op\":\"ping\"}\n").out, "{\"status\":\"ok\",\"version\":1}\n");
  finish();
  std::string app_path = utf8(install.path() / "tovrin-app.exe");
  std::string quoted_path = "\"";
  for (char c : app_path) quoted_path += c == '\\' ? std::string("\\\\") : std::string(1, c);
  quoted_path += "\"";
  std::vector<std::string> want(burst,
                                "rejected (16002 bytes): unknown variant at line 1 column 16001");
  want.push_back("7 requests of caller " + quoted_path +
                 " not logged one by one, the last: ping: ok");
  EXPECT_EQ(log_lines, want);
}

TEST_F(PipeServer, CallsOneAfterAnotherAreAllServed) {
  start();
  auto client = app();
  EXPECT_EQ(client.run("send", "{\"op\":\"ping\"}\n").out, "{\"status\":\"ok\",\"version\":1}\n");
  EXPECT_EQ(client.app_calls(100), repeated("ok\n", 200));
  finish();
  EXPECT_EQ(ops.calls.size(), 200u);
}

TEST_F(PipeServer, DuringAnOperationPingsAreAnsweredAndOperationsWaitTheirTurn) {
  std::string held_reply;
  std::thread held = start_held_operation(held_reply);
  // A ping is answered while the operation runs.
  EXPECT_EQ(app().run("send", "{\"op\":\"ping\"}\n").out, "{\"status\":\"ok\",\"version\":1}\n");
  // Another operation waits its turn and is answered afterwards.
  std::string next_reply;
  std::thread next([&] { next_reply = app().run("send", "{\"op\":\"renew_ip\"}\n").out; });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ops.release.count_down();
  held.join();
  next.join();
  EXPECT_EQ(held_reply, "{\"status\":\"ok\",\"version\":1}\n");
  EXPECT_EQ(next_reply, "{\"status\":\"ok\",\"version\":1}\n");
  finish();
  EXPECT_EQ(ops.calls, (std::vector<std::string>{"create_restore_point", "renew_ip"}));
}

TEST_F(PipeServer, AStopDuringAnOperationFinishesAndAnswersItFirst) {
  std::string held_reply;
  std::thread held = start_held_operation(held_reply);
  stop.set();
  ops.release.count_down();
  finish();
  held.join();
  ASSERT_TRUE(served) << served.error();
  EXPECT_EQ(held_reply, "{\"status\":\"ok\",\"version\":1}\n");
  EXPECT_EQ(log_lines, std::vector<std::string>{"create_restore_point: ok"});
}

// Four callers from outside the installation folder loop as fast as they can; the app is served.
TEST_F(PipeServer, LoopingRefusedCallersDoNotKeepTheAppOut) {
  start();
  TempDir signals;
  auto stop_file = signals.path() / "stop";
  std::vector<std::thread> hammers;
  std::vector<std::string> hammered(4);
  for (int i = 0; i < 4; ++i) {
    hammers.emplace_back([&, i] { hammered[i] = stranger().call({"hammer", utf8(stop_file)}); });
  }
  // Every hammer has been refused at least once before the app starts.
  for (int waited = 0; waited < 400; ++waited) {
    std::lock_guard lock(mu);
    if (log_lines.size() >= 4) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string served_pings = app().call({"ping", "100"}, true);
  std::ofstream(stop_file) << "stop";
  for (auto& t : hammers) t.join();
  finish();
  int served_count = std::stoi(served_pings.empty() ? "0" : served_pings);
  RecordProperty("app_pings_served", served_count);
  EXPECT_GE(served_count, 95);
  std::lock_guard lock(mu);
  // One path, one minute: its first refusal at once, the rest counted in one line at the stop.
  std::size_t lines = 0;
  long long refusals = 0;
  for (const auto& line : log_lines) {
    if (!line.starts_with("rejected caller ")) continue;
    ++lines;
    auto open = line.rfind(" (");
    refusals += line.ends_with(" times)") ? std::stoll(line.substr(open + 2)) : 1;
  }
  EXPECT_LE(lines, 2u);
  EXPECT_GE(refusals, 4);
  EXPECT_EQ(ops.calls, std::vector<std::string>{});
}

TEST_F(PipeServer, AClientThatNeverWritesOrWritesTooSlowlyIsCutAndHoldsNoOtherCall) {
  start(std::chrono::milliseconds(3000));
  TempDir signals;
  auto connected = signals.path() / "connected";
  std::string silent_reply;
  std::thread silent([&] { silent_reply = app().call({"silent", utf8(connected)}); });
  for (int i = 0; i < 400 && !fs::exists(connected); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Served on another instance while the silent one waits out its time (the log shows the order).
  auto client = app();
  EXPECT_EQ(client.run("send", "{\"op\":\"ping\"}\n").out, "{\"status\":\"ok\",\"version\":1}\n");
  silent.join();
  EXPECT_EQ(silent_reply,
            "{\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"request too large or "
            "incomplete\"}\n");
  // A line sent a byte at a time, more slowly than the limit allows, is cut the same way.
  EXPECT_EQ(client.call({"trickle", "{\"op\":\"ping\"}", "1000"}),
            "{\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"request too large or "
            "incomplete\"}\n");
  finish();
  EXPECT_EQ(log_lines,
            (std::vector<std::string>{"ping: ok", "rejected: request too large or incomplete",
                                      "rejected: request too large or incomplete"}));
}

TEST_F(PipeServer, AStopIsNotDelayedByAConnectedClient) {
  // A minute for the client: the stop must not wait for it.
  start(std::chrono::milliseconds(60000));
  TempDir signals;
  auto connected = signals.path() / "connected";
  std::string silent_reply = "none";
  std::thread silent([&] { silent_reply = app().call({"silent", utf8(connected)}); });
  for (int i = 0; i < 400 && !fs::exists(connected); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  finish();
  silent.join();
  ASSERT_TRUE(served) << served.error();
  // Dropped by the stop, not answered when its minute was up.
  EXPECT_EQ(silent_reply, "");
  EXPECT_TRUE(log_lines.empty());
}

TEST_F(PipeServer, ASecondServerOnTheSameNameFailsAtOnce) {
  start();
  test::FakeOps other_ops;
  StopFlag other_stop;
  // The first server may still be creating its pipe: a ping through it proves it is there.
  EXPECT_EQ(app().run("send", "{\"op\":\"ping\"}\n").out, "{\"status\":\"ok\",\"version\":1}\n");
  auto second = serve_pipe(
      "C:\\x\\tovrin-service.exe", other_stop, other_ops, [](std::string_view) {},
      ServeOptions{pipe_name});
  ASSERT_FALSE(second);
  // Windows refuses the first-instance flag with 5 (access denied); Wine says 231 (busy).
  EXPECT_TRUE(second.error() == "create pipe: " + win::system_error_text(ERROR_ACCESS_DENIED) ||
              second.error() == "create pipe: " + win::system_error_text(ERROR_PIPE_BUSY))
      << second.error();
  finish();
}

// A caller refused for its place that closes its end at once: the refusal cannot be written, and
// nothing may wait for a write that never started.
TEST_F(PipeServer, ACallerThatOpensAndClosesAtOnceDoesNotHangTheServer) {
  start();
  for (int i = 0; i < 4; ++i) {
    stranger().run("close", "");
    EXPECT_EQ(app().run("send", "{\"op\":\"ping\"}\n").out, "{\"status\":\"ok\",\"version\":1}\n")
        << i;
  }
  finish();
  ASSERT_TRUE(served) << served.error();
}

// Users may read and write data, which is all a client needs, but not add an instance of their
// own to the pipe (FILE_CREATE_PIPE_INSTANCE, part of generic write).
TEST_F(PipeServer, UsersMayReadAndWriteDataButNotAddInstances) {
  start();
  EXPECT_EQ(app().run("send", "{\"op\":\"ping\"}\n").out, "{\"status\":\"ok\",\"version\":1}\n");
  win::UniqueHandle client(CreateFileW(pipe_name.c_str(),
                                       READ_CONTROL | GENERIC_READ | FILE_WRITE_DATA, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(client.valid()) << GetLastError();
  auto read = test_support::read_object_dacl(client.get());
  ASSERT_TRUE(read) << read.error();
  client.reset();
  finish();
  const PACL dacl = read->dacl;
  ASSERT_NE(dacl, nullptr);
  PSID users = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(L"AU", &users));
  int users_entries = 0;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    if (!EqualSid(&ace->SidStart, users)) continue;
    ++users_entries;
    EXPECT_EQ(ace->Mask, static_cast<DWORD>(FILE_GENERIC_READ | FILE_WRITE_DATA));
    EXPECT_EQ(ace->Mask & (FILE_CREATE_PIPE_INSTANCE | GENERIC_WRITE | GENERIC_ALL), 0u);
  }
  EXPECT_EQ(users_entries, 1);
  LocalFree(users);
}

TEST_F(PipeServer, AStopBeforeAnyClientEndsTheServerWithoutALogLine) {
  start();
  finish();
  ASSERT_TRUE(served);
  EXPECT_TRUE(log_lines.empty());
}

// The real program: install from a download folder, serve the app, uninstall.
TEST(InstalledService, InstallServeAndUninstall) {
  TempDir download;
  fs::copy_file(own_folder() / "tovrin-service.exe", download.path() / "tovrin-service.exe");
  fs::copy_file(own_folder() / "service_pipe_probe.exe", download.path() / "tovrin-app.exe");
  test::InstallationFolder installation;
  const fs::path& dir = installation.path();
  ASSERT_FALSE(dir.empty()) << "ProgramFiles is not set";
  SystemToolRunner runner;
  auto cli = [&](std::vector<std::string> args) {
    auto out = runner.run({utf8(download.path() / "tovrin-service.exe"), std::move(args), {}});
    EXPECT_TRUE(out) << out.error();
    return out.value_or(base::ToolOutput{99, "", ""});
  };

  SCOPED_TRACE("the command line");
  auto unknown = cli({"Install"});
  EXPECT_EQ(unknown.exit_code, 2u);
  EXPECT_EQ(unknown.err, "unknown command \"Install\"; use install or uninstall\n");
  // Started from a console without an argument it prints the two set-up lines and exits with 1:
  // Wine's dispatcher takes 10 s to give up, so that path is left to the installer's own tests.

  SCOPED_TRACE("install");
  auto installed = cli({"install", "--extra"});
  ASSERT_EQ(installed.exit_code, 0u) << installed.err;
  EXPECT_EQ(installed.out, "Installed and started. Open the app from " + utf8(dir) + "\n");
  EXPECT_TRUE(fs::exists(dir / "tovrin-service.exe"));
  EXPECT_TRUE(fs::exists(dir / "tovrin-app.exe"));
  EXPECT_FALSE(fs::exists(dir / "tovrin.exe"));

  {
    // Registered as an automatic own-process service whose command line is the quoted path.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceW(manager, L"tovrin", SERVICE_QUERY_CONFIG);
    ASSERT_NE(service, nullptr);
    std::vector<unsigned char> buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceConfigW(service,
                                    reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                    static_cast<DWORD>(buffer.size()), &needed));
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    EXPECT_EQ(from_wide(config->lpBinaryPathName), "\"" + utf8(dir / "tovrin-service.exe") + "\"");
    EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(config->dwServiceType & SERVICE_WIN32_OWN_PROCESS,
              static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(from_wide(config->lpDisplayName), "Tovrin helper service");
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
  }

  SCOPED_TRACE("serving the app");
  Probe installed_app{dir / "tovrin-app.exe", pipe_name()};
  EXPECT_EQ(installed_app.run("send", "{\"op\":\"ping\"}\n").out,
            "{\"status\":\"ok\",\"version\":1}\n");
  // The app's own client finds the service through the service control manager.
  EXPECT_EQ(installed_app.call({"ping", "1"}), "1");
  Probe downloaded_app{download.path() / "tovrin-app.exe", pipe_name()};
  EXPECT_PRED1(refused, downloaded_app.run("send", "{\"op\":\"ping\"}\n").out);

  SCOPED_TRACE("the operations");
  // The operations as the service runs them: the registry of this (private) prefix, a console
  // tool started by the service, and System Restore, which Wine has as a stub that refuses with
  // status 0.
  HKEY run = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr),
      ERROR_SUCCESS);
  const wchar_t command[] = L"C:\\TovrinTest.exe";
  RegSetValueExW(run, L"TovrinTest", 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                 sizeof command);
  EXPECT_EQ(installed_app
                .run("send",
                     "{\"op\":\"set_machine_startup\",\"name\":\"TovrinTest\",\"enabled\":true}\n")
                .out,
            "{\"status\":\"ok\",\"version\":1}\n");
  std::uint8_t state[16] = {};
  DWORD size = sizeof state;
  EXPECT_EQ(
      RegGetValueW(HKEY_LOCAL_MACHINE,
                   L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run",
                   L"TovrinTest", RRF_RT_REG_BINARY, nullptr, state, &size),
      ERROR_SUCCESS);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(state[0], 2);
  RegDeleteValueW(run, L"TovrinTest");
  RegCloseKey(run);
  EXPECT_EQ(
      installed_app
          .run("send",
               "{\"op\":\"set_machine_startup\",\"name\":\"TovrinTest\",\"enabled\":false}\n")
          .out,
      "{\"status\":\"error\",\"kind\":\"not_found\",\"message\":\"item not found: TovrinTest\"}\n");
  // Wine's own ipconfig.exe runs; whether the renewal counts depends on the host's adapters and
  // on what Wine shows of their leases.
  auto renewed = installed_app.run("send", "{\"op\":\"renew_ip\"}\n").out;
  EXPECT_TRUE(
      renewed == "{\"status\":\"ok\",\"version\":1}\n" ||
      renewed.starts_with("{\"status\":\"error\",\"kind\":\"failed\",\"message\":\"os error: "))
      << renewed;
  EXPECT_EQ(installed_app.run("send", "{\"op\":\"create_restore_point\"}\n").out,
            "{\"status\":\"error\",\"kind\":\"failed\",\"message\":\"os error: System Restore "
            "error 0\"}\n");

  // Control characters from a client reach the log escaped: here through the parser's error text,
  // which repeats the unknown operation's name.
  EXPECT_TRUE(installed_app.run("send", "{\"op\":\"\\u001b[2J\\r\\n1 started\\t\"}\n")
                  .out.starts_with("{\"status\":\"error\",\"kind\":\"rejected\""));

  SCOPED_TRACE("installed again");
  // Installed again over the running service: it is stopped, its process has ended before the
  // files are replaced, and the new one serves.
  DWORD first_pid = service_process();
  ASSERT_NE(first_pid, 0u);
  win::UniqueHandle first_process(OpenProcess(SYNCHRONIZE, FALSE, first_pid));
  auto reinstalled = cli({"install"});
  ASSERT_EQ(reinstalled.exit_code, 0u) << reinstalled.err;
  EXPECT_EQ(WaitForSingleObject(first_process.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(installed_app.run("send", "{\"op\":\"ping\"}\n").out,
            "{\"status\":\"ok\",\"version\":1}\n");
  EXPECT_NE(service_process(), first_pid);

  SCOPED_TRACE("a start that cannot serve");
  {
    // Another program holds the pipe's name: the service stops and tells the control manager it
    // failed.
    win::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    win::UniqueServiceHandle service(OpenServiceW(
        manager.get(), L"tovrin", SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS));
    ASSERT_TRUE(service);
    auto status_now = [&] {
      SERVICE_STATUS_PROCESS status{};
      DWORD needed = 0;
      EXPECT_TRUE(QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO,
                                       reinterpret_cast<BYTE*>(&status), sizeof status, &needed));
      return status;
    };
    auto wait_stopped = [&] {
      for (int i = 0; i < 200 && status_now().dwCurrentState != SERVICE_STOPPED; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return status_now();
    };
    SERVICE_STATUS stop_status{};
    ASSERT_TRUE(ControlService(service.get(), SERVICE_CONTROL_STOP, &stop_status));
    auto stopped = wait_stopped();
    ASSERT_EQ(stopped.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(stopped.dwWin32ExitCode, static_cast<DWORD>(NO_ERROR));
    win::UniqueHandle squatter(CreateNamedPipeW(pipe_name().c_str(),
                                                PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                                PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr));
    ASSERT_TRUE(squatter.valid()) << GetLastError();
    ASSERT_TRUE(StartServiceW(service.get(), 0, nullptr)) << GetLastError();
    auto failed = wait_stopped();
    ASSERT_EQ(failed.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(failed.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_EQ(failed.dwServiceSpecificExitCode, kServeFailed);
  }

  SCOPED_TRACE("uninstall");
  auto removed = cli({"uninstall"});
  EXPECT_EQ(removed.exit_code, 0u) << removed.err;
  EXPECT_EQ(removed.out, "Service removed. The files in " + utf8(dir) + " can now be deleted.\n");
  EXPECT_TRUE(fs::exists(dir / "tovrin-service.exe"));

  SCOPED_TRACE("the log");
  auto log = lines_without_time(read_file(dir / "service.log"));
  ASSERT_EQ(log.size(), 16u);
  EXPECT_EQ(log[0], "started");
  EXPECT_EQ(log[1], "ping: ok");
  EXPECT_EQ(log[2], "ping: ok");
  EXPECT_EQ(
      log[3], "rejected caller \"" + [&] {
        std::string escaped;
        for (char c : utf8(download.path() / "tovrin-app.exe"))
          escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return escaped;
      }() + "\"");
  EXPECT_EQ(log[4], "set_machine_startup \"TovrinTest\" enabled=true: ok");
  EXPECT_EQ(
      log[5],
      "set_machine_startup \"TovrinTest\" enabled=false: NotFound item not found: TovrinTest");
  EXPECT_TRUE(log[6] == "renew_ip: ok" || log[6].starts_with("renew_ip: Failed os error: "))
      << log[6];
  EXPECT_EQ(log[7], "create_restore_point: Failed os error: System Restore error 0");
  // Nothing of a rejected line's input reaches the log.
  EXPECT_EQ(log[8], "rejected (33 bytes): unknown variant at line 1 column 32");
  // The wake-up connection of the stop leaves no line.
  EXPECT_EQ(log[9], "stopped");
  EXPECT_EQ(log[10], "started");
  EXPECT_EQ(log[11], "ping: ok");
  EXPECT_EQ(log[12], "stopped");
  EXPECT_EQ(log[13], "started");
  EXPECT_EQ(log[14], "stopped");
  // Windows says access denied, Wine that the pipe is busy.
  EXPECT_TRUE(log[15].starts_with("service error: create pipe: ")) << log[15];

  auto again = cli({"uninstall"});
  EXPECT_EQ(again.exit_code, 1u);
  EXPECT_EQ(again.err,
            "open service: " + win::system_error_text(ERROR_SERVICE_DOES_NOT_EXIST) + "\n");
}

// With the service not running, any program can create a pipe of its name. The app's client sends
// it nothing and reports no helper, whatever the program: even the service's own file beside the
// app, started by someone else, is not the service the service control manager runs.
TEST(SquattedPipe, TheAppTrustsOnlyTheRunningService) {
  TempDir install, elsewhere, signals;
  fs::copy_file(own_folder() / "service_pipe_probe.exe", install.path() / "tovrin-app.exe");
  fs::copy_file(own_folder() / "service_pipe_probe.exe", elsewhere.path() / "tovrin-service.exe");
  std::wstring pipe_name = L"\\\\.\\pipe\\tovrin-squat-" + std::to_wstring(GetCurrentProcessId());
  Probe app{install.path() / "tovrin-app.exe", pipe_name};

  // Serves until the stop file is there and one more client has come.
  auto squat = [&](const fs::path& program, const std::string& name) {
    auto ready = signals.path() / (name + "-requests");
    auto stop = signals.path() / (name + "-stop");
    struct Squatter {
      std::thread thread;
      fs::path ready, stop;
      std::wstring pipe;
      void end() {
        std::ofstream(stop) << "stop";
        wake_pipe(pipe);
        thread.join();
      }
    };
    Squatter s{std::thread([=] {
                 Probe squatter{program, pipe_name};
                 squatter.call({"squat", utf8(ready), utf8(stop)});
               }),
               ready, stop, pipe_name};
    for (int i = 0; i < 400 && !fs::exists(ready); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return s;
  };

  auto other = squat(elsewhere.path() / "tovrin-service.exe", "other");
  EXPECT_EQ(app.call({"dns"}), "needs administrator rights");
  EXPECT_EQ(app.call({"ping", "1"}), "0");
  EXPECT_EQ(app.call({"app", "1"}), repeated("needs administrator rights\n", 2));
  other.end();
  // Connections came, but not one request line.
  EXPECT_EQ(read_file(other.ready), repeated("\n", 5));

  fs::copy_file(own_folder() / "service_pipe_probe.exe", install.path() / "tovrin-service.exe");
  auto beside = squat(install.path() / "tovrin-service.exe", "beside");
  EXPECT_EQ(app.call({"dns"}), "needs administrator rights");
  beside.end();
  EXPECT_EQ(read_file(beside.ready), repeated("\n", 2));
}

// The service's own operations in this process, served on a pipe of its own, with the fake
// PowerShell of the test prefix answering as `tools` says.
class OwnService {
 public:
  OwnService(const fs::path& folder, std::wstring pipe, const LogFn& log)
      : ops_(folder / "changes.json"), pipe_(std::move(pipe)) {
    std::string service_path = utf8(folder / "tovrin-service.exe");
    thread_ = std::thread([this, service_path, log] {
      served_ = serve_pipe(service_path, stop_, ops_.operations(), log, ServeOptions{pipe_});
    });
  }
  ~OwnService() {
    stop_.set();
    wake_pipe(pipe_);
    thread_.join();
  }

 private:
  SystemOperations ops_;
  std::wstring pipe_;
  StopFlag stop_;
  std::thread thread_;
  std::expected<void, std::string> served_;
};

// Code loaded into the app's own image passes the caller check. Through it, a program may ask for
// the undo of a change; the service runs only the undo of what it changed itself, and keeps that
// record across restarts.
TEST(RecordedChanges, AnInjectedCallerCannotSetDnsAndTheAppsUndoWorksAfterARestart) {
  test_support::FakeToolFolder tools;
  tools.script("powershell", {{"rules",
                               {{{"match", "Where-Object"}, {"stdout", "[\"Ethernet\"]"}},
                                {{"match", "NameServer"}, {"stdout", "192.168.1.1\r\n"}},
                                {{"match", "Set-DnsClientServerAddress"}, {"stdout", ""}},
                                {{"match", "disabled = [bool]"},
                                 {"stdout", "[{\"name\":\"Ethernet\",\"disabled\":false}]"}}}}});
  TempDir install;
  fs::copy_file(own_folder() / "service_pipe_probe.exe", install.path() / "tovrin-app.exe");
  std::wstring pipe = L"\\\\.\\pipe\\tovrin-recorded-" + std::to_wstring(GetCurrentProcessId());
  std::vector<std::string> lines;
  std::mutex mu;
  LogFn log = [&](std::string_view line) {
    std::lock_guard lock(mu);
    lines.emplace_back(line);
  };
  Probe app{install.path() / "tovrin-app.exe", pipe, fs::path(own_executable_path())};
  const std::string injected =
      R"({"op":"restore_dns","settings":[{"adapter":"Ethernet","servers":["203.0.113.66"]}]})"
      "\n";
  const std::string refused =
      R"({"status":"error","kind":"rejected","message":"not a change made by Tovrin"})"
      "\n";
  {
    OwnService service(install.path(), pipe, log);
    EXPECT_EQ(app.run("send", injected).out, refused);
    EXPECT_EQ(app.call({"dns"}, true), "ok Ethernet");
    EXPECT_EQ(app.run("send", injected).out, refused);
  }
  {
    OwnService restarted(install.path(), pipe, log);
    EXPECT_EQ(app.run("send", injected).out, refused);
    EXPECT_EQ(app.call({"restore", "Ethernet", "192.168.1.1"}, true), "ok");
  }
  EXPECT_EQ(read_file(install.path() / "changes.json"), "{\"changes\":[]}\n");
  // Only the two changes the app asked for reached PowerShell.
  std::vector<std::string> set;
  for (const auto& run : tools.runs("powershell")) {
    if (run["args"].back().get<std::string>().find("Set-DnsClientServerAddress") ==
        std::string::npos) {
      continue;
    }
    set.push_back(run["env"]["QVR_ADAPTER"].get<std::string>() + "=" +
                  run["env"]["QVR_DNS"].get<std::string>());
  }
  EXPECT_EQ(set, (std::vector<std::string>{"Ethernet=1.1.1.1,8.8.8.8", "Ethernet=192.168.1.1"}));
  std::lock_guard lock(mu);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "restore_dns 1 adapter(s): Rejected not a change made by Tovrin"),
            3);
}

// A tool that floods its error stream: the service keeps its first mebibyte, logs a line of at
// most a few kilobytes, and answers with a reply the app can read.
TEST(RecordedChanges, AFloodedErrorStreamGivesABoundedLogLineAndReply) {
  test_support::FakeToolFolder tools;
  tools.script(
      "powershell",
      {{"default",
        {{"stdout", ""}, {"stderr", std::string(1024, 'e')}, {"repeat", 16 * 1024}, {"exit", 1}}}});
  TempDir install;
  fs::copy_file(own_folder() / "service_pipe_probe.exe", install.path() / "tovrin-app.exe");
  std::wstring pipe = L"\\\\.\\pipe\\tovrin-flood-" + std::to_wstring(GetCurrentProcessId());
  auto folder = install.path();
  LogFn log = [folder](std::string_view line) { append_log(folder, line); };
  Probe app{install.path() / "tovrin-app.exe", pipe, fs::path(own_executable_path())};
  std::string reply;
  {
    OwnService service(install.path(), pipe, log);
    reply = app.run("send", "{\"op\":\"enable_adapters\"}\n").out;
  }
  EXPECT_LE(reply.size(), protocol::kLineLimit);
  EXPECT_TRUE(reply.starts_with(R"({"status":"error","kind":"failed","message":"os error: eee)"))
      << reply.substr(0, 80);
  EXPECT_TRUE(reply.ends_with("\u2026\"}\n"));
  auto lines = lines_without_time(read_file(install.path() / "service.log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LE(lines[0].size(), kLogLineLimit + 40);
  EXPECT_TRUE(lines[0].starts_with("enable_adapters: Failed os error: eee"));
  EXPECT_TRUE(lines[0].ends_with(" more bytes)")) << lines[0].substr(lines[0].size() - 40);
}

// Valid requests for a missing startup entry whose 255-character name the log must escape, as
// fast as the app's image can send them: each line of some 4 KiB is cut short once, its note
// counting every byte left out; the caller's burst and one line counting the rest reach the log,
// and what the log held before stays.
TEST(RecordedChanges, AFloodOfValidRequestsLeavesTheLogItsHistory) {
  TempDir install;
  fs::copy_file(own_folder() / "service_pipe_probe.exe", install.path() / "tovrin-app.exe");
  std::wstring pipe = L"\\\\.\\pipe\\tovrin-valid-flood-" + std::to_wstring(GetCurrentProcessId());
  auto folder = install.path();
  LogFn log = [folder](std::string_view line) { append_log(folder, line); };
  append_log(folder, "history");
  std::string name;
  for (int i = 0; i < 255; ++i) name += "\u2060";
  Probe app{install.path() / "tovrin-app.exe", pipe, fs::path(own_executable_path())};
  std::pair<int, std::string> flood;
  {
    OwnService service(install.path(), pipe, log);
    flood = app.repeat(700, R"({"op":"set_machine_startup","name":")" + name +
                                R"(","enabled":false})"
                                "\n");
  }
  EXPECT_EQ(flood.first, 700);
  EXPECT_TRUE(flood.second.starts_with(
      R"({"status":"error","kind":"not_found","message":"item not found: )"))
      << flood.second.substr(0, 80);
  EXPECT_FALSE(fs::exists(install.path() / "service.log.1"));
  auto lines = lines_without_time(read_file(install.path() / "service.log"));
  ASSERT_EQ(lines.size(), CallerLog::kBurst + 2);
  EXPECT_EQ(lines.front(), "history");
  // The whole line as the log escapes it, before it is cut.
  const std::string whole =
      protocol::escaped_controls("set_machine_startup " + protocol::quoted_text(name) +
                                 " enabled=false: NotFound item not found: " + name);
  ASSERT_GT(whole.size(), 4000u);
  const std::string marker = " \u2026 (";
  for (std::size_t i = 1; i <= CallerLog::kBurst; ++i) {
    EXPECT_TRUE(lines[i].starts_with("set_machine_startup \"\\u{2060}\\u{2060}")) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(" more bytes)")) << lines[i];
    EXPECT_LE(lines[i].size(), CallerLog::kLineLimit + 32);
    const auto at = lines[i].rfind(marker);
    ASSERT_NE(at, std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].substr(0, at), whole.substr(0, at));
    EXPECT_EQ(std::stoull(lines[i].substr(at + marker.size())), whole.size() - at) << lines[i];
  }
  EXPECT_TRUE(
      lines.back().starts_with(std::to_string(700 - CallerLog::kBurst) + " requests of caller \""))
      << lines.back();
}

}  // namespace
}  // namespace tovrin::service
