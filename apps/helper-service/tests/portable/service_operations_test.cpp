#include "service_operations.hpp"

#include <gtest/gtest.h>

#include <map>

#include "connection.hpp"
#include "support.hpp"

namespace tovrin::service {
namespace {

using protocol::Request;
using test::FakeToolRunner;

constexpr char kList[] = "Get-NetAdapter -Physical -ErrorAction SilentlyContinue | ForEach-Object";
constexpr char kDnsList[] = "Where-Object";
constexpr char kRead[] = "NameServer";
constexpr char kSet[] = "Set-DnsClientServerAddress";

class FakeStartup : public MachineStartup {
 public:
  std::map<std::string, bool> entries;  // name: starts with Windows
  PlatformResult<void> set(const std::string& name, bool enabled) override {
    auto it = entries.find(name);
    if (it == entries.end()) return std::unexpected(PlatformError::not_found(name));
    it->second = enabled;
    return {};
  }
  PlatformResult<bool> enabled(const std::string& name) override {
    auto it = entries.find(name);
    if (it == entries.end()) return std::unexpected(PlatformError::not_found(name));
    return it->second;
  }
};

// A PC behind the service's operations; `restart()` makes a new service on the same record.
struct Pc {
  FakeToolRunner runner;
  FakeStartup startup;
  test::MemoryChangeStore store;
  std::unique_ptr<ServiceOperations> ops;

  Pc() { restart(); }
  void restart() {
    ops = std::make_unique<ServiceOperations>(ServiceSystem{
        runner.tools(),
        startup,
        {},
        [] {
          return PlatformResult<std::vector<AdapterAddresses>>(std::vector<AdapterAddresses>{});
        },
        store});
  }
  // The log line and reply of a request line, as the pipe server makes them.
  Answer ask(const std::string& line) {
    auto request = protocol::parse_request(line);
    EXPECT_TRUE(request) << line;
    return dispatch(*request, *ops);
  }
  std::string reply(const std::string& line) { return protocol::write_response(ask(line).reply); }
};

const std::string kNotOurs =
    R"({"status":"error","kind":"rejected","message":"not a change made by Tovrin"})"
    "\n";
const std::string kOk = R"({"status":"ok","version":1})"
                        "\n";

std::string restore(const std::string& adapter, const std::string& servers) {
  return R"({"op":"restore_dns","settings":[{"adapter":")" + adapter + R"(","servers":[)" +
         servers + "]}]}";
}

// A program that passes the caller check (code loaded into the app) may undo what the service
// did, and nothing else: it cannot point an adapter at servers of its own.
TEST(ServiceOperations, RestoreDnsOnlyPutsBackWhatUsePublicDnsReplaced) {
  Pc pc;
  pc.runner.on(kDnsList, R"(["Ethernet"])");
  pc.runner.on(kList, R"([{"name":"Ethernet","disabled":false}])");
  pc.runner.on(kRead, "192.168.1.1");
  pc.runner.on(kSet, "");

  EXPECT_EQ(pc.reply(restore("Ethernet", R"("203.0.113.66")")), kNotOurs);
  EXPECT_EQ(pc.ask(restore("Ethernet", R"("203.0.113.66")")).log,
            "restore_dns 1 adapter(s): Rejected not a change made by Tovrin");
  EXPECT_TRUE(pc.runner.adapters_of(kSet).empty());
  // Servers an adapter has already change nothing: the undo of a change that never happened.
  EXPECT_EQ(pc.reply(restore("Ethernet", R"("192.168.1.1")")), kOk);
  // An adapter that is gone is the operation's own NotFound, as before.
  EXPECT_EQ(pc.reply(restore("Removed", R"("192.168.1.1")")),
            R"({"status":"error","kind":"not_found","message":"item not found: Removed"})"
            "\n");

  EXPECT_EQ(
      pc.reply(R"({"op":"use_public_dns"})"),
      R"({"status":"ok","version":1,"dns":[{"adapter":"Ethernet","servers":["192.168.1.1"]}]})"
      "\n");
  pc.runner.rules.insert(pc.runner.rules.begin(), {kRead, {0, "1.1.1.1,8.8.8.8", ""}, {}, {}, {}});
  // The service restarts: the record is kept.
  pc.restart();
  EXPECT_EQ(pc.reply(restore("Ethernet", R"("203.0.113.66")")), kNotOurs);
  EXPECT_EQ(pc.reply(restore("Ethernet", "")), kNotOurs);
  // The app's undo, with what the service answered.
  auto sets = pc.runner.adapters_of(kSet).size();
  EXPECT_EQ(pc.reply(restore("Ethernet", R"("192.168.1.1")")), kOk);
  EXPECT_EQ(pc.runner.adapters_of(kSet).size(), sets + 1);
  // Undone, the record is gone: the same request again is refused.
  EXPECT_EQ(pc.reply(restore("Ethernet", R"("192.168.1.1")")), kNotOurs);
}

TEST(ServiceOperations, DisableAdaptersOnlySwitchesOffWhatEnableAdaptersSwitchedOn) {
  Pc pc;
  pc.runner.on(kList, R"([{"name":"Ethernet","disabled":false},{"name":"Wi-Fi","disabled":true},)"
                      R"({"name":"USB","disabled":true}])");
  pc.runner.on("Enable-NetAdapter", "");
  pc.runner.on("Disable-NetAdapter", "");
  const std::string off_ethernet = R"({"op":"disable_adapters","names":["Ethernet"]})";
  EXPECT_EQ(pc.reply(off_ethernet), kNotOurs);
  // Adapters already off stay off: nothing to refuse.
  EXPECT_EQ(pc.reply(R"({"op":"disable_adapters","names":["USB"]})"), kOk);
  EXPECT_EQ(pc.reply(R"({"op":"enable_adapters"})"),
            R"({"status":"ok","version":1,"names":["Wi-Fi","USB"]})"
            "\n");
  pc.runner.rules.insert(
      pc.runner.rules.begin(),
      {kList,
       {0,
        R"([{"name":"Ethernet","disabled":false},{"name":"Wi-Fi","disabled":false},{"name":"USB","disabled":false}])",
        ""},
       {},
       {},
       {}});
  pc.restart();
  EXPECT_EQ(pc.reply(R"({"op":"disable_adapters","names":["Wi-Fi","Ethernet"]})"), kNotOurs);
  EXPECT_EQ(pc.reply(R"({"op":"disable_adapters","names":["Wi-Fi","USB"]})"), kOk);
  EXPECT_EQ(pc.reply(R"({"op":"disable_adapters","names":["Wi-Fi"]})"), kNotOurs);
}

TEST(ServiceOperations, EnablingAStartupEntryOnlyWhenTheServiceSwitchedItOff) {
  Pc pc;
  pc.startup.entries = {{"OneDrive", true}, {"Updater", false}, {"Helper", true}};
  auto enable = [](const char* name) {
    return std::string(R"({"op":"set_machine_startup","name":")") + name + R"(","enabled":true})";
  };
  // Switched off by someone else: not ours to switch back on.
  EXPECT_EQ(pc.reply(enable("Updater")), kNotOurs);
  EXPECT_FALSE(pc.startup.entries["Updater"]);
  // On already: nothing changes.
  EXPECT_EQ(pc.reply(enable("Helper")), kOk);
  // Gone: NotFound, which the app's undo takes as nothing left to do.
  EXPECT_EQ(pc.reply(enable("Gone")),
            R"({"status":"error","kind":"not_found","message":"item not found: Gone"})"
            "\n");

  EXPECT_EQ(pc.reply(R"({"op":"set_machine_startup","name":"OneDrive","enabled":false})"), kOk);
  EXPECT_FALSE(pc.startup.entries["OneDrive"]);
  pc.restart();
  EXPECT_EQ(pc.reply(enable("OneDrive")), kOk);
  EXPECT_TRUE(pc.startup.entries["OneDrive"]);
  pc.startup.entries["OneDrive"] = false;  // the user switches it off in Task Manager
  EXPECT_EQ(pc.reply(enable("OneDrive")), kNotOurs);

  // A switch-off that fails leaves nothing recorded.
  pc.store.text.reset();
  pc.restart();
  EXPECT_EQ(pc.reply(R"({"op":"set_machine_startup","name":"Gone","enabled":false})"),
            R"({"status":"error","kind":"not_found","message":"item not found: Gone"})"
            "\n");
  EXPECT_EQ(*pc.store.text, "{\"changes\":[]}\n");
}

}  // namespace
}  // namespace tovrin::service
