// The helper-service client against a pipe server of the test's own.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <thread>

#include "helper_client.hpp"
#include "support.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::platform_windows {
namespace {

using base::Ipv4;
using core::DnsSetting;
using core::PlatformError;
using protocol::Request;
using test_support::Latch;

// A pipe under a fresh name, answering each connection with the next scripted reply (raw
// bytes) and keeping the request lines it read. The next connection's instance is made before
// a reply goes out, so calls one after the other never find the pipe busy; only one instance
// exists at a time.
class PipeStandIn {
 public:
  explicit PipeStandIn(std::vector<std::string> replies) : replies_(std::move(replies)) {
    std::random_device rd;
    name_ = "\\\\.\\pipe\\tovrin-test-" + std::to_string(rd()) + std::to_string(rd());
    pipe_ = instance();
    thread_ = std::thread([this] { serve(); });
  }
  ~PipeStandIn() { thread_.join(); }
  const std::string& name() const { return name_; }
  // Requests read so far (valid once the client calls have returned).
  std::vector<std::string> requests() const { return requests_; }
  // Holds the first connection open, after its request was read, until released.
  Latch entered{1};
  Latch release{1};

 private:
  HANDLE instance() const {
    std::wstring wname(name_.begin(), name_.end());
    return CreateNamedPipeW(wname.c_str(), PIPE_ACCESS_DUPLEX,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 2, 65536, 65536, 0,
                            nullptr);
  }

  void serve() {
    for (std::size_t i = 0; i < replies_.size(); ++i) {
      if (!ConnectNamedPipe(pipe_, nullptr)) {
        const DWORD error = GetLastError();
        // ERROR_NO_DATA: a client came and went before the wait began; it sent nothing.
        if (error != ERROR_PIPE_CONNECTED && error != ERROR_NO_DATA) return;
      }
      std::string line;
      char c;
      DWORD got = 0;
      while (ReadFile(pipe_, &c, 1, &got, nullptr) && got == 1) {
        line += c;
        if (c == '\n') break;
      }
      requests_.push_back(line);
      if (i == 0) {
        entered.count_down();
        release.wait();
      }
      HANDLE next = i + 1 < replies_.size() ? instance() : INVALID_HANDLE_VALUE;
      DWORD written = 0;
      WriteFile(pipe_, replies_[i].data(), static_cast<DWORD>(replies_[i].size()), &written,
                nullptr);
      FlushFileBuffers(pipe_);
      DisconnectNamedPipe(pipe_);
      CloseHandle(pipe_);
      pipe_ = next;
    }
  }

  std::vector<std::string> replies_;
  std::string name_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::thread thread_;
  std::vector<std::string> requests_;
};

std::string own_program() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return win::from_wide_wtf8({path, n});
}

// The stand-in runs in this test program: the service control manager is made to say that the
// service runs in this process, and this program is taken for the service's file.
WindowsPlatformOptions options_for(const PipeStandIn& server) {
  return {.pipe_name = server.name(),
          .service_process = [](const std::string&) -> std::optional<std::uint32_t> {
            return GetCurrentProcessId();
          },
          .helper_service_path = own_program()};
}

WindowsPlatform at(const PipeStandIn& server) {
  return WindowsPlatform(options_for(server));
}

constexpr const char* kOk = "{\"status\":\"ok\",\"version\":1}\n";

TEST(HelperClient, WithoutAServiceEverythingNeedsAdministratorRights) {
  WindowsPlatform platform(WindowsPlatformOptions{.pipe_name = R"(\\.\pipe\tovrin-test-none)"});
  EXPECT_FALSE(platform.helper_available());
  const auto needs_admin = std::unexpected(PlatformError::needs_admin());
  EXPECT_EQ(platform.create_restore_point(), needs_admin);
  EXPECT_EQ(platform.enable_adapters(), needs_admin);
  EXPECT_EQ(platform.disable_adapters({"Wi-Fi"}), needs_admin);
  EXPECT_EQ(platform.renew_ip(), needs_admin);
  EXPECT_EQ(platform.use_public_dns(), needs_admin);
  EXPECT_EQ(platform.restore_dns({}), needs_admin);
}

TEST(HelperClient, EachOperationSendsOneCompactLine) {
  PipeStandIn server({kOk, kOk, kOk, kOk, kOk, kOk, kOk, kOk});
  server.release.count_down();
  auto platform = at(server);
  EXPECT_TRUE(platform.helper_available());
  EXPECT_TRUE(platform.create_restore_point());
  EXPECT_EQ(platform.enable_adapters(), std::vector<std::string>{});
  EXPECT_TRUE(platform.disable_adapters({"Wi-Fi", "Ethernet 2"}));
  EXPECT_TRUE(platform.renew_ip());
  EXPECT_EQ(platform.use_public_dns(), std::vector<DnsSetting>{});
  EXPECT_TRUE(platform.restore_dns({{"Ethernet", {}}, {"Wi-Fi", {Ipv4{{192, 168, 1, 1}}}}}));
  EXPECT_TRUE(platform.set_startup_enabled("HKLM:Run:One:Run:Drive", false));
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{
                "{\"op\":\"ping\"}\n",
                "{\"op\":\"create_restore_point\"}\n",
                "{\"op\":\"enable_adapters\"}\n",
                "{\"op\":\"disable_adapters\",\"names\":[\"Wi-Fi\",\"Ethernet 2\"]}\n",
                "{\"op\":\"renew_ip\"}\n",
                "{\"op\":\"use_public_dns\"}\n",
                "{\"op\":\"restore_dns\",\"settings\":[{\"adapter\":\"Ethernet\",\"servers\":[]},"
                "{\"adapter\":\"Wi-Fi\",\"servers\":[\"192.168.1.1\"]}]}\n",
                "{\"op\":\"set_machine_startup\",\"name\":\"One:Run:Drive\",\"enabled\":false}\n",
            }));
}

TEST(HelperClient, RepliesCarryTheirData) {
  PipeStandIn server({
      "{\"status\":\"ok\",\"version\":1,\"names\":[\"Wi-Fi\",\"Ethernet\"]}\n",
      "{\"version\":7,\"status\":\"ok\",\"dns\":[{\"adapter\":\"Ethernet\",\"servers\":[\"8.8.4."
      "4\","
      "\"10.0.0.1\"]}],\"extra\":true}\n",
  });
  server.release.count_down();
  auto platform = at(server);
  EXPECT_EQ(platform.enable_adapters(), (std::vector<std::string>{"Wi-Fi", "Ethernet"}));
  EXPECT_EQ(platform.use_public_dns(),
            (std::vector<DnsSetting>{{"Ethernet", {Ipv4{{8, 8, 4, 4}}, Ipv4{{10, 0, 0, 1}}}}}));
}

TEST(HelperClient, ErrorRepliesBecomePlatformErrors) {
  PipeStandIn server({
      "{\"status\":\"error\",\"kind\":\"not_found\",\"message\":\"item not found: Wi-Fi 9\"}\n",
      "{\"status\":\"error\",\"kind\":\"not_found\",\"message\":\"item not found: HKLM\"}\n",
      "{\"status\":\"error\",\"kind\":\"failed\",\"message\":\"os error: Access is denied. (os "
      "error 5)\"}\n",
      "{\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"invalid adapter list\"}\n",
      "{\"status\":\"error\",\"kind\":\"not_found\",\"message\":\"item not found: x\"}\n",
      "{\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"caller not allowed\"}\n",
  });
  server.release.count_down();
  auto platform = at(server);
  EXPECT_EQ(platform.restore_dns({{"Wi-Fi 9", {}}}),
            std::unexpected(PlatformError::not_found("network adapter")));
  EXPECT_EQ(platform.set_startup_enabled("HKLM:Run:Updater", true),
            std::unexpected(PlatformError::not_found("HKLM:Run:Updater")));
  EXPECT_EQ(platform.renew_ip(),
            std::unexpected(PlatformError::os("Access is denied. (os error 5)")));
  std::vector<std::string> nine(9, "Wi-Fi");
  EXPECT_EQ(platform.disable_adapters(nine),
            std::unexpected(PlatformError::os("invalid adapter list")));
  // enable_adapters never answers NotFound.
  EXPECT_EQ(platform.enable_adapters(), std::unexpected(PlatformError::os("item not found: x")));
  EXPECT_FALSE(platform.helper_available());
}

// What the service says a failed change left in place reaches the caller with the error.
TEST(HelperClient, ErrorRepliesKeepWhatTheChangeLeft) {
  PipeStandIn server({
      "{\"status\":\"error\",\"kind\":\"failed\",\"message\":\"os error: stuck\","
      "\"names\":[\"Ethernet\"]}\n",
      "{\"status\":\"error\",\"kind\":\"failed\",\"message\":\"os error: stuck\","
      "\"dns\":[{\"adapter\":\"Wi-Fi\",\"servers\":[\"10.0.0.53\"]}]}\n",
      "{\"status\":\"error\",\"kind\":\"failed\",\"message\":\"os error: stuck\","
      "\"names\":[\"Wi-Fi\"]}\n",
  });
  server.release.count_down();
  auto platform = at(server);
  EXPECT_EQ(platform.enable_adapters(),
            std::unexpected(PlatformError::os("stuck").with_left_changed({{"Ethernet"}, {}})));
  EXPECT_EQ(platform.use_public_dns(), std::unexpected(PlatformError::os("stuck").with_left_changed(
                                           {{}, {{"Wi-Fi", {Ipv4{{10, 0, 0, 53}}}}}})));
  EXPECT_EQ(platform.disable_adapters({"Wi-Fi", "LAN"}),
            std::unexpected(PlatformError::os("stuck").with_left_changed({{"Wi-Fi"}, {}})));
}

// Once the request went out, a reply the client cannot read is no proof that nothing changed:
// the service may have made the change. Such an ending is an Os error with an unknown outcome.
TEST(HelperClient, EachEndingSaysWhetherTheChangeMayHaveBeenMade) {
  struct Case {
    const char* ending;
    std::string reply;
    std::optional<PlatformError> error;  // nothing: success
    bool unknown;
  };
  const std::vector<Case> cases{
      {"answer", kOk, std::nullopt, false},
      {"refusal",
       "{\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"caller not allowed\"}\n",
       PlatformError::os("caller not allowed"), false},
      {"failure", "{\"status\":\"error\",\"kind\":\"failed\",\"message\":\"os error: stuck\"}\n",
       PlatformError::os("stuck"), false},
      {"broken pipe before a reply", "", std::nullopt, true},
      {"reply cut short", "{\"status\":\"ok\",\"vers", std::nullopt, true},
      {"reply over the line limit",
       "{\"status\":\"ok\",\"version\":1,\"names\":[\"" + std::string(20000, 'a') + "\"]}\n",
       std::nullopt, true},
      {"no version", "{\"status\":\"ok\"}\n", std::nullopt, true},
      {"text after the value", "{\"status\":\"ok\",\"version\":1} x\n", std::nullopt, true},
      {"a DNS setting with a key too many",
       "{\"status\":\"ok\",\"version\":1,\"dns\":[{\"adapter\":\"E\",\"servers\":[],\"x\":1}]}\n",
       std::nullopt, true},
      {"a key given twice", "{\"status\":\"ok\",\"version\":1,\"version\":1}\n", std::nullopt,
       true},
      {"an unknown status", "{\"status\":\"maybe\",\"version\":1}\n", std::nullopt, true},
  };
  std::vector<std::string> replies;
  for (const auto& c : cases) replies.push_back(c.reply);
  PipeStandIn server(replies);
  server.release.count_down();
  auto platform = at(server);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    auto result = platform.renew_ip();
    if (!c.error && !c.unknown) {
      EXPECT_TRUE(result) << result.error().display();
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), PlatformError::Kind::Os);
    EXPECT_EQ(result.error().unknown_outcome(), c.unknown);
    if (c.error) {
      EXPECT_EQ(result.error(), *c.error);
    }
  }
}

TEST(HelperClient, OnlyTheFirstLineIsReadAndAnUnendedLineReadsToTheEnd) {
  PipeStandIn server(
      {std::string(kOk) + "{\"status\":\"error\"}\n", "{\"status\":\"ok\",\"version\":1}"});
  server.release.count_down();
  auto platform = at(server);
  auto first = platform.renew_ip();
  EXPECT_TRUE(first) << first.error().display();
  auto second = platform.renew_ip();
  EXPECT_TRUE(second) << second.error().display();
}

TEST(HelperClient, ACallWhileThePipeIsBusyWaitsBrieflyForIt) {
  PipeStandIn server({kOk, kOk});
  auto platform = at(server);
  auto options = options_for(server);
  options.helper_busy_wait = std::chrono::milliseconds(200);
  WindowsPlatform impatient(options);
  core::PlatformResult<void> first, waited;
  std::thread client([&] { first = platform.create_restore_point(); });
  server.entered.wait();
  // The stand-in's only instance is busy: past the wait the call gives up.
  EXPECT_FALSE(impatient.helper_available());
  EXPECT_EQ(impatient.renew_ip(), std::unexpected(PlatformError::needs_admin()));
  // Within the wait it is served once the instance is free again.
  std::thread second([&] { waited = platform.renew_ip(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.release.count_down();
  client.join();
  second.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(waited) << waited.error().display();
}

TEST(HelperClient, AServiceThatDoesNotAnswerInTimeIsAFailure) {
  PipeStandIn server({kOk});
  auto options = options_for(server);
  options.helper_call_limit = std::chrono::milliseconds(300);
  WindowsPlatform platform(options);
  // The stand-in reads the request and then holds it until released.
  auto held = platform.create_restore_point();
  server.release.count_down();
  // The service has the request and may still carry it out.
  EXPECT_EQ(held,
            std::unexpected(PlatformError::os(std::string(kHelperTimeout)).with_unknown_outcome()));
}

// Any program may create the pipe while the service is not running: with no service "tovrin"
// installed, this test program is told nothing.
TEST(HelperClient, APipeServerThatIsNotTheServiceIsNotTrusted) {
  PipeStandIn server({kOk});
  WindowsPlatform platform(WindowsPlatformOptions{.pipe_name = server.name()});
  EXPECT_EQ(platform.use_public_dns(), std::unexpected(PlatformError::needs_admin()));
  server.entered.wait();
  server.release.count_down();
  EXPECT_EQ(server.requests(), std::vector<std::string>{""});
}

// The server is trusted by the process the service control manager runs the service in, which a
// standard user may ask about; opening that process, which a LocalSystem service refuses such a
// user, is a second check only where it is allowed.
TEST(HelperClient, ThePipesServerMustBeTheProcessTheServiceRunsIn) {
  const std::uint32_t self = GetCurrentProcessId();
  const std::string program = own_program();
  struct Case {
    const char* name;
    std::optional<std::uint32_t> service;  // as the service control manager answers
    std::optional<std::string> opened;     // the server's program, where it may be opened
    bool trusted;
  };
  const Case cases[] = {
      {"the service's process", self, program, true},
      {"the service's process, which this user may not open", self, std::nullopt, true},
      // The installed file started by someone, with the service running elsewhere or not at all.
      {"another process of the service's file", self + 4, program, false},
      {"another process, not to be opened", self + 4, std::nullopt, false},
      {"the service not running", std::nullopt, program, false},
      // Where the process can be opened, its program must be the service's.
      {"the service's process running another program", self, "C:\\Users\\x\\evil.exe", false},
  };
  for (const auto& c : cases) {
    PipeStandIn server({kOk});
    server.release.count_down();
    auto options = options_for(server);
    std::vector<std::string> asked;
    options.service_process = [&](const std::string& name) {
      asked.push_back(name);
      return c.service;
    };
    options.program_of = [&](std::uint32_t pid) -> std::optional<std::string> {
      EXPECT_EQ(pid, self) << c.name << ": only the server is looked at";
      return c.opened;
    };
    WindowsPlatform platform(options);
    EXPECT_EQ(platform.helper_available(), c.trusted) << c.name;
    EXPECT_EQ(asked, std::vector<std::string>{"tovrin"}) << c.name;
    if (!c.trusted) {
      // The stand-in answers one connection: the refused call sent nothing on it.
      server.entered.wait();
      EXPECT_EQ(server.requests(), std::vector<std::string>{""}) << c.name;
    }
  }
}

// The real calls: this test program is no service, and it may open its own process.
TEST(HelperClient, TheServiceManagerAndTheProcessAreAskedAsTheUserMay) {
  EXPECT_EQ(running_service_process("tovrin-no-such-service"), std::nullopt);
  const auto program = process_program(GetCurrentProcessId());
  ASSERT_TRUE(program);
  EXPECT_EQ(win::to_wide(*program), win::to_wide(own_program()));
  EXPECT_EQ(process_program(0), std::nullopt);
}

}  // namespace
}  // namespace tovrin::platform_windows
