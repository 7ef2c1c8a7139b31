#include "connection.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "support.hpp"

namespace tovrin::service {
namespace {

using test::FakeOps;

const std::string kService = "C:\\Program Files\\Tovrin\\tovrin-service.exe";
const std::string kApp = "C:\\Program Files\\Tovrin\\tovrin-app.exe";

// A client that sends the given pieces one read at a time. Log lines and writes land in one list,
// so their order shows.
class FakeConnection : public PipeConnection {
 public:
  std::string caller = kApp;
  std::deque<std::string> pieces;
  std::vector<std::string> events;
  int reads = 0;

  std::string caller_path() override { return caller; }
  std::size_t read(char* buffer, std::size_t capacity) override {
    ++reads;
    if (pieces.empty()) return 0;
    std::string& next = pieces.front();
    std::size_t n = std::min(capacity, next.size());
    std::copy_n(next.data(), n, buffer);
    next.erase(0, n);
    if (next.empty()) pieces.pop_front();
    return n;
  }
  void write(std::string_view bytes) override { events.push_back("reply " + std::string(bytes)); }
  LogFn log() {
    return [this](std::string_view line) { events.push_back("log " + std::string(line)); };
  }
};

TEST(CallerCheck, OnlyTheAppsExecutablesFromTheServicesFolder) {
  struct Case {
    std::string caller;
    std::string service;
    bool allowed;
  } cases[] = {
      {kApp, kService, true},
      {"C:\\Program Files\\Tovrin\\tovrin.exe", kService, true},
      {"C:\\PROGRAM FILES\\tovrin\\TOVRIN-APP.EXE", kService, true},
      {"C:\\Users\\me\\Downloads\\tovrin-app.exe", kService, false},
      {"C:\\Program Files\\Tovrin\\sub\\tovrin-app.exe", kService, false},
      {"C:\\Program Files\\Tovrin\\powershell.exe", kService, false},
      {"C:\\Program Files\\Tovrin\\tovrin-app.exe.bak", kService, false},
      {"C:\\Program Files\\Tovrin\\tovrin-service.exe", kService, false},
      {"", kService, false},
      {"tovrin-app.exe", kService, false},
      {"\\tovrin-app.exe", "\\tovrin-service.exe", false},  // an empty folder part
      {kApp, "tovrin-service.exe", false},                  // the service's own path has no folder
      // Only A-Z are folded: a folder that differs in a Cyrillic letter's case is another folder.
      {"C:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\\tovrin-app.exe",
       "C:\\\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\\tovrin-service.exe", false},
      {"C:\\\xD0\x9F\\tovrin-app.exe", "C:\\\xD0\x9F\\tovrin-service.exe", true},
      {"C:/Program Files/Tovrin/tovrin-app.exe", "C:/Program Files/Tovrin/tovrin-service.exe",
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(caller_allowed(c.caller, c.service), c.allowed) << c.caller << " / " << c.service;
  }
}

TEST(RequestLine, PiecesAreJoinedUntilTheFirstLineFeed) {
  struct Case {
    std::deque<std::string> pieces;
    std::optional<std::string> line;
  } cases[] = {
      {{"{\"op\":", "\"ping\"}", "\n"}, "{\"op\":\"ping\"}"},
      {{"{\"op\":\"ping\"}\n{\"op\":\"renew_ip\"}\n"}, "{\"op\":\"ping\"}"},
      {{"\n"}, ""},
      {{"{\"op\":\"ping\"}"}, std::nullopt},  // closed before the line feed
      {{}, std::nullopt},
      {{std::string(16384, 'x') + "\n"}, std::string(16384, 'x')},
      // The last piece may take the buffer past the limit when it brings the line feed.
      {{std::string(16000, 'x'), std::string(1000, 'y') + "\n"},
       std::string(16000, 'x') + std::string(1000, 'y')},
      {{std::string(16384, 'x'), "y"}, std::nullopt},  // more than 16384 bytes without a line feed
  };
  for (auto& c : cases) {
    FakeConnection connection;
    connection.pieces = c.pieces;
    EXPECT_EQ(read_request_line(connection), c.line);
  }
}

TEST(RequestLine, StopsReadingAsSoonAsTheLimitIsPassed) {
  FakeConnection connection;
  for (int i = 0; i < 100; ++i) connection.pieces.push_back(std::string(1024, 'x'));
  EXPECT_FALSE(read_request_line(connection));
  EXPECT_EQ(connection.reads, 17);  // 17 KiB read, then refused without waiting for more
}

TEST(ServeConnection, EveryOutcomeGetsOneLogLineThenOneReply) {
  struct Case {
    std::string request;
    PlatformResult<void> result;
    std::string log;
    std::string reply;
  } cases[] = {
      {R"({"op":"ping"})", {}, "ping: ok", R"({"status":"ok","version":1})"},
      {R"({"op":"set_machine_startup","name":"OneDrive","enabled":false})",
       {},
       "set_machine_startup \"OneDrive\" enabled=false: ok",
       R"({"status":"ok","version":1})"},
      {R"({"op":"set_machine_startup","name":"A \"q\"","enabled":true})",
       std::unexpected(PlatformError::not_found("A \"q\"")),
       "set_machine_startup \"A \\\"q\\\"\" enabled=true: NotFound item not found: A \"q\"",
       R"({"status":"error","kind":"not_found","message":"item not found: A \"q\""})"},
      {R"({"op":"create_restore_point"})", std::unexpected(PlatformError::not_supported()),
       "create_restore_point: Failed not supported on this platform",
       R"({"status":"error","kind":"failed","message":"not supported on this platform"})"},
      {R"({"op":"disable_adapters","names":["Wi-Fi"]})",
       std::unexpected(PlatformError::not_found("Wi-Fi")),
       "disable_adapters [\"Wi-Fi\"]: NotFound item not found: Wi-Fi",
       R"({"status":"error","kind":"not_found","message":"item not found: Wi-Fi"})"},
      {R"({"op":"renew_ip"})", {}, "renew_ip: ok", R"({"status":"ok","version":1})"},
      {R"({"op":"restore_dns","settings":[{"adapter":"Ethernet","servers":[]}]})",
       std::unexpected(PlatformError::os("Access is denied. (os error 5)")),
       "restore_dns 1 adapter(s): Failed os error: Access is denied. (os error 5)",
       R"j({"status":"error","kind":"failed","message":"os error: Access is denied. (os error 5)"})j"},
      {R"({"op":"enable_adapters"})", {}, "enable_adapters: ok", R"({"status":"ok","version":1})"},
      {R"({"op":"use_public_dns"})",
       {},
       "use_public_dns: ok 0 adapter(s)",
       R"({"status":"ok","version":1})"},
      {R"({"op":"use_public_dns"})", std::unexpected(PlatformError::os("boom")),
       "use_public_dns: os error: boom",
       R"({"status":"error","kind":"failed","message":"os error: boom"})"},
      // What a failed change could not put back is named, in the log and to the app.
      {R"({"op":"enable_adapters"})",
       std::unexpected(PlatformError::os("stuck").with_left_changed({{"Wi-Fi"}, {}})),
       "enable_adapters: Failed os error: stuck; left changed [\"Wi-Fi\"]",
       R"({"status":"error","kind":"failed","message":"os error: stuck","names":["Wi-Fi"]})"},
      {R"({"op":"disable_adapters","names":["Wi-Fi","LAN"]})",
       std::unexpected(PlatformError::os("stuck").with_left_changed({{"Wi-Fi"}, {}})),
       "disable_adapters [\"Wi-Fi\", \"LAN\"]: Failed os error: stuck; left changed [\"Wi-Fi\"]",
       R"({"status":"error","kind":"failed","message":"os error: stuck","names":["Wi-Fi"]})"},
      {R"({"op":"use_public_dns"})",
       std::unexpected(
           PlatformError::os("stuck").with_left_changed({{}, {{"Wi-Fi", {{{10, 0, 0, 53}}}}}})),
       "use_public_dns: os error: stuck; left changed 1 DNS setting(s)",
       R"({"status":"error","kind":"failed","message":"os error: stuck","dns":[{"adapter":"Wi-Fi","servers":["10.0.0.53"]}]})"},
      {"",
       {},
       "rejected (0 bytes): EOF while parsing a value at line 1 column 0",
       R"({"status":"error","kind":"rejected","message":"EOF while parsing a value at line 1 column 0"})"},
      {R"({"op":"disable_adapters","names":["a$b"]})",
       {},
       "rejected (41 bytes): invalid adapter name",
       R"({"status":"error","kind":"rejected","message":"invalid adapter name"})"},
  };
  for (const auto& c : cases) {
    FakeConnection connection;
    connection.pieces = {c.request + "\n"};
    FakeOps ops;
    ops.result = c.result;
    serve_connection(connection, kService, ops, connection.log());
    ASSERT_EQ(connection.events.size(), 2u) << c.request;
    EXPECT_EQ(connection.events[0], "log " + c.log) << c.request;
    EXPECT_EQ(connection.events[1], "reply " + c.reply + "\n") << c.request;
  }
}

TEST(ServeConnection, RepliesCarryEnabledNamesAndPreviousDns) {
  FakeConnection enable;
  enable.pieces = {"{\"op\":\"enable_adapters\"}\n"};
  FakeOps ops;
  ops.enabled = {"Wi-Fi", "Ethernet"};
  serve_connection(enable, kService, ops, enable.log());
  EXPECT_EQ(enable.events[0], "log enable_adapters: ok [\"Wi-Fi\", \"Ethernet\"]");
  EXPECT_EQ(enable.events[1],
            "reply {\"status\":\"ok\",\"version\":1,\"names\":[\"Wi-Fi\",\"Ethernet\"]}\n");

  FakeConnection dns;
  dns.pieces = {"{\"op\":\"use_public_dns\"}\n"};
  ops.previous = {{"Ethernet", {}}, {"Wi-Fi", {{{192, 168, 1, 1}}}}};
  serve_connection(dns, kService, ops, dns.log());
  EXPECT_EQ(dns.events[0], "log use_public_dns: ok 2 adapter(s)");
  EXPECT_EQ(
      dns.events[1],
      "reply {\"status\":\"ok\",\"version\":1,\"dns\":[{\"adapter\":\"Ethernet\",\"servers\":[]},"
      "{\"adapter\":\"Wi-Fi\",\"servers\":[\"192.168.1.1\"]}]}\n");
}

TEST(ServeConnection, RefusedCallersAndBrokenLinesRunNothing) {
  FakeOps ops;
  FakeConnection stranger;
  stranger.caller = "C:\\Users\\me\\Downloads\\tovrin-app.exe";
  stranger.pieces = {"{\"op\":\"renew_ip\"}\n"};
  serve_connection(stranger, kService, ops, stranger.log());
  EXPECT_EQ(stranger.events,
            (std::vector<std::string>{
                "log rejected caller \"C:\\\\Users\\\\me\\\\Downloads\\\\tovrin-app.exe\"",
                "reply {\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"caller not "
                "allowed\"}\n"}));
  EXPECT_EQ(stranger.reads, 0);  // nothing is read from a refused caller

  FakeConnection gone;
  gone.caller = "";
  serve_connection(gone, kService, ops, gone.log());
  EXPECT_EQ(gone.events.front(), "log rejected caller \"\"");

  FakeConnection early;
  early.pieces = {"{\"op\":\"renew_ip\"}"};
  serve_connection(early, kService, ops, early.log());
  EXPECT_EQ(early.events,
            (std::vector<std::string>{
                "log rejected: request too large or incomplete",
                "reply {\"status\":\"error\",\"kind\":\"rejected\",\"message\":\"request too large "
                "or incomplete\"}\n"}));

  FakeConnection huge;
  huge.pieces = {std::string(20000, ' ')};
  serve_connection(huge, kService, ops, huge.log());
  EXPECT_EQ(huge.events.front(), "log rejected: request too large or incomplete");

  FakeConnection long_line;
  long_line.pieces = {std::string(16385, ' ') + "\n"};
  serve_connection(long_line, kService, ops, long_line.log());
  EXPECT_EQ(long_line.events.front(), "log rejected (16385 bytes): request too large");

  EXPECT_TRUE(ops.calls.empty());
}

}  // namespace
}  // namespace tovrin::service
