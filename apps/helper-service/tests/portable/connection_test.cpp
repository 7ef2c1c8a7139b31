/*
 * Tests how the service decides which callers it serves and how each request becomes one log line
 * and one JSON reply. `caller_allowed` is checked against a table of caller and service paths. The
 * local `answer` helper copies the service's flow: `judge_request` first, then `dispatch` against
 * a fake `Operations`. `RefusingOps` lets a test choose what the refusal step returns. The
 * dispatch tests compare exact log text and written replies, including what an operation left
 * changed, and check that an oversized error reply still fits the protocol line limit.
 */
#include "connection.hpp"

#include <gtest/gtest.h>

#include "support.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::service {
namespace {

using test::FakeOps;

// Both paths share a folder, so the app's path passes when it is checked against this service
// path.
const std::string kService = "C:\\Program Files\\Tovrin\\tovrin-service.exe";
const std::string kApp = "C:\\Program Files\\Tovrin\\tovrin-app.exe";

// Allowed means only the app's executable names, sitting directly in the service's own folder. A
// name with a suffix, a subfolder, the service itself, an empty or folderless path, and forward
// slashes all fail.
TEST(CallerCheck, OnlyTheAppsExecutablesFromTheServicesFolder) {
  // One row per check: the caller's path, the service's own path, and whether the caller may
  // connect.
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
  // Both paths go into the failure message, so a failing row can be found in the table.
  for (const auto& c : cases) {
    EXPECT_EQ(caller_allowed(c.caller, c.service), c.allowed) << c.caller << " / " << c.service;
  }
}

// A request line's log line and reply: judged first, then run (with its refusal asked first).
Answer answer(const std::optional<std::string>& line, Operations& ops) {
  // `judge_request` yields either a finished Answer or a parsed Request. Rows that fail to parse
  // are answered here and never reach the operations.
  auto judged = judge_request(line);
  // Returning early here means rejected rows ignore `FakeOps::result`; their table entry for it is
  // left empty.
  if (auto* ready = std::get_if<Answer>(&judged)) return *ready;
  return dispatch(std::get<protocol::Request>(judged), ops);
}

// Lets a test pick the refusal outcome. A message rejects the request with that text, and an error
// makes the request fail. Each call is recorded, so a test can show that nothing else ran.
class RefusingOps : public FakeOps {
 public:
  // With no message and no error, the refusal step lets the request go on to its operation.
  PlatformResult<std::optional<std::string>> refused = std::nullopt;
  PlatformResult<std::optional<std::string>> refusal(const protocol::Request&) override {
    calls.push_back("refusal");
    return refused;
  }
};

// Each row fixes the fake operation's result and then checks both outputs. For parse rejections
// the log keeps the byte count and the reader's words, while the reply keeps the reader's full
// message.
TEST(Dispatch, EveryOutcomeHasItsLogLineAndReply) {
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
      // The log keeps the reader's words and place, not the input they quote.
      {R"({"op":"renew_ip","`x\"":1})",
       {},
       "rejected (26 bytes): unknown field",
       R"({"status":"error","kind":"rejected","message":"unknown field ``x\"`, there are no fields"})"},
      {R"({"op":"set_machine_startup","name":"A","enabled":"at line 1 column 2"})",
       {},
       "rejected (70 bytes): invalid type: string",
       R"({"status":"error","kind":"rejected","message":"invalid type: string \"at line 1 column 2\", expected a boolean"})"},
  };
  // A fresh fake per row, so no row's result or recorded calls leak into the next.
  for (const auto& c : cases) {
    FakeOps ops;
    ops.result = c.result;
    auto got = answer(c.request, ops);
    EXPECT_EQ(got.log, c.log) << c.request;
    // `write_response` ends each reply with a newline, which the table's reply strings leave out.
    EXPECT_EQ(protocol::write_response(got.reply), c.reply + "\n") << c.request;
  }
}

// Successful replies carry data from the fake. Enabled adapter names appear in both the log and
// the reply. Previous DNS settings appear in full in the reply, but the log only counts them.
TEST(Dispatch, RepliesCarryEnabledNamesAndPreviousDns) {
  FakeOps ops;
  ops.enabled = {"Wi-Fi", "Ethernet"};
  auto enable = answer("{\"op\":\"enable_adapters\"}", ops);
  EXPECT_EQ(enable.log, "enable_adapters: ok [\"Wi-Fi\", \"Ethernet\"]");
  EXPECT_EQ(protocol::write_response(enable.reply),
            "{\"status\":\"ok\",\"version\":1,\"names\":[\"Wi-Fi\",\"Ethernet\"]}\n");

  // Ethernet's empty server list is written as `"servers":[]`. The log still counts it, giving "2
  // adapter(s)".
  ops.previous = {{"Ethernet", {}}, {"Wi-Fi", {{{192, 168, 1, 1}}}}};
  auto dns = answer("{\"op\":\"use_public_dns\"}", ops);
  EXPECT_EQ(dns.log, "use_public_dns: ok 2 adapter(s)");
  EXPECT_EQ(protocol::write_response(dns.reply),
            "{\"status\":\"ok\",\"version\":1,\"dns\":[{\"adapter\":\"Ethernet\",\"servers\":[]},"
            "{\"adapter\":\"Wi-Fi\",\"servers\":[\"192.168.1.1\"]}]}\n");
}

// An undo the operations refuse runs nothing and is answered "rejected"; a refusal that could
// not be decided is the operation's failure.
TEST(Dispatch, ARefusedRequestRunsNothing) {
  // Starts as a refusal that carries a message, so the restore request below is rejected before it
  // runs.
  RefusingOps ops;
  ops.refused = std::optional<std::string>("not a change made by Tovrin");
  auto refused = answer(
      R"({"op":"restore_dns","settings":[{"adapter":"Ethernet","servers":["203.0.113.66"]}]})",
      ops);
  EXPECT_EQ(refused.log, "restore_dns 1 adapter(s): Rejected not a change made by Tovrin");
  EXPECT_EQ(protocol::write_response(refused.reply),
            R"({"status":"error","kind":"rejected","message":"not a change made by Tovrin"})"
            "\n");
  // The refusal is the only recorded call, so the restore operation itself never ran.
  EXPECT_EQ(ops.calls, std::vector<std::string>{"refusal"});

  ops.calls.clear();
  // The refusal step itself fails, so the request is answered as a failed operation, not a
  // rejected one.
  ops.refused = std::unexpected(PlatformError::os("change record: Access is denied. (os error 5)"));
  auto unknown = answer(R"({"op":"disable_adapters","names":["Wi-Fi"]})", ops);
  EXPECT_EQ(unknown.log,
            "disable_adapters [\"Wi-Fi\"]: Failed os error: change record: Access is denied. (os "
            "error 5)");
  // A failed refusal also stops the request: the adapters were never touched.
  EXPECT_EQ(ops.calls, std::vector<std::string>{"refusal"});

  // Pings are answered without asking.
  ops.calls.clear();
  // A ping passes no refusal step and records no call.
  EXPECT_EQ(answer(R"({"op":"ping"})", ops).log, "ping: ok");
  EXPECT_TRUE(ops.calls.empty());
}

// The reply stays readable by the app whatever the error text: the text gives way, never what the
// operation left changed.
TEST(Dispatch, AHugeErrorTextIsCutAndWhatWasLeftChangedStays) {
  // The error text is about 20000 bytes of Cyrillic letters, quotes, tabs and control bytes, all
  // of which need escaping. Written out in full, the reply could not fit one line.
  FakeOps ops;
  std::string huge;
  while (huge.size() < 20000) huge += "Помилка \"мережі\"\t\x01 ";
  // Eight adapters with 256-character names and 32 servers each make a large list of left-changed
  // settings. This list must survive whole.
  std::vector<DnsSetting> left;
  for (int i = 0; i < 8; ++i) {
    std::vector<base::Ipv4> servers;
    for (int j = 0; j < 32; ++j) {
      servers.push_back(
          {{static_cast<std::uint8_t>(100 + j), 100, 100, static_cast<std::uint8_t>(100 + i)}});
    }
    left.push_back({std::string(256, static_cast<char>('a' + i)), std::move(servers)});
  }
  // The failure carries only DNS settings left changed; its adapter-name list is empty.
  ops.result = std::unexpected(PlatformError::os(huge).with_left_changed({{}, left}));
  auto got = answer(R"({"op":"use_public_dns"})", ops);
  auto line = protocol::write_response(got.reply);
  // The whole written reply, newline included, stays within the protocol's limit.
  EXPECT_LE(line.size(), protocol::kLineLimit);
  auto read = protocol::parse_response(line);
  ASSERT_TRUE(read) << read.error();
  const auto& error = std::get<protocol::Response::Error>(read->value);
  // The DNS list reads back exactly as it was given, so only the message was shortened.
  EXPECT_EQ(error.dns, left);
  EXPECT_TRUE(error.message.starts_with("os error: Помилка")) << error.message.substr(0, 40);
  // The trailing U+2026 ellipsis marks where the message was cut.
  EXPECT_TRUE(error.message.ends_with("\u2026"));
}

}  // namespace
}  // namespace tovrin::service
