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
    ops = std::make_unique<ServiceOperations>(
        ServiceSystem{runner.tools(),
                      startup,
                      {},
                      [] { return PlatformResult<NetworkTables>(NetworkTables{}); },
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

  // A switch-off that fails records nothing.
  pc.store.text.reset();
  pc.restart();
  EXPECT_EQ(pc.reply(R"({"op":"set_machine_startup","name":"Gone","enabled":false})"),
            R"({"status":"error","kind":"not_found","message":"item not found: Gone"})"
            "\n");
  EXPECT_EQ(pc.store.text, std::nullopt);
}

std::string switch_off(const std::string& name) {
  return R"({"op":"set_machine_startup","name":")" + name + R"(","enabled":false})";
}

// Code loaded into the app can send requests as fast as the service answers them: none of them
// may make the service forget a change the app will undo.
TEST(ServiceOperations, AFloodOfSwitchOffsLeavesAnEarlierDnsChangeUndoable) {
  Pc pc;
  pc.runner.on(kDnsList, R"(["Ethernet"])");
  pc.runner.on(kList, R"([{"name":"Ethernet","disabled":false}])");
  pc.runner.on(kRead, "192.168.1.1");
  pc.runner.on(kSet, "");
  ASSERT_NE(pc.reply(R"({"op":"use_public_dns"})"), kNotOurs);
  const auto recorded = pc.store.text;

  // Off already: nothing changes, so nothing is recorded.
  pc.startup.entries["Updater"] = false;
  for (int i = 0; i < 201; ++i) ASSERT_EQ(pc.reply(switch_off("Updater")), kOk);
  EXPECT_EQ(pc.store.text, recorded);
  // Real switch-offs, more than the record keeps of them, push out only older switch-offs.
  for (std::size_t i = 0; i <= ChangeRecord::kKept; ++i) {
    auto name = "Entry " + std::to_string(i);
    pc.startup.entries[name] = true;
    ASSERT_EQ(pc.reply(switch_off(name)), kOk);
  }
  pc.restart();
  EXPECT_EQ(pc.reply(R"({"op":"set_machine_startup","name":"Entry 0","enabled":true})"), kNotOurs);
  EXPECT_EQ(pc.reply(R"({"op":"set_machine_startup","name":"Entry 1","enabled":true})"), kOk);
  pc.runner.rules.insert(pc.runner.rules.begin(), {kRead, {0, "1.1.1.1,8.8.8.8", ""}, {}, {}, {}});
  EXPECT_EQ(pc.reply(restore("Ethernet", R"("192.168.1.1")")), kOk);
}

// The same setting changed twice: the app undoes the newer change first, then the older one, and
// both are allowed; afterwards the record vouches for neither.
TEST(ServiceOperations, StackedChangesAreUndoneNewestFirst) {
  Pc pc;
  const std::string enable = R"({"op":"set_machine_startup","name":"OneDrive","enabled":true})";
  pc.startup.entries["OneDrive"] = true;
  ASSERT_EQ(pc.reply(switch_off("OneDrive")), kOk);
  pc.startup.entries["OneDrive"] = true;  // the user switches it on in Task Manager
  ASSERT_EQ(pc.reply(switch_off("OneDrive")), kOk);
  EXPECT_EQ(pc.reply(enable), kOk);
  EXPECT_TRUE(pc.startup.entries["OneDrive"]);
  EXPECT_EQ(pc.reply(enable), kOk);  // on already: the older undo changes nothing
  pc.startup.entries["OneDrive"] = false;
  EXPECT_EQ(pc.reply(enable), kNotOurs);

  pc.runner.on(kDnsList, R"(["Ethernet"])");
  pc.runner.on(kList, R"([{"name":"Ethernet","disabled":false}])");
  pc.runner.on(kSet, "");
  auto reads = [&](const char* servers) {
    std::erase_if(pc.runner.rules, [](const auto& rule) { return rule.match == kRead; });
    pc.runner.on(kRead, servers);
  };
  reads("192.168.1.1");
  ASSERT_NE(pc.reply(R"({"op":"use_public_dns"})"), kNotOurs);
  reads("10.0.0.1");  // set by someone else since
  ASSERT_NE(pc.reply(R"({"op":"use_public_dns"})"), kNotOurs);
  reads("1.1.1.1,8.8.8.8");
  EXPECT_EQ(pc.reply(restore("Ethernet", R"("10.0.0.1")")), kOk);
  reads("10.0.0.1");
  EXPECT_EQ(pc.reply(restore("Ethernet", R"("192.168.1.1")")), kOk);
  reads("192.168.1.1");
  EXPECT_EQ(pc.reply(restore("Ethernet", R"("10.0.0.1")")), kNotOurs);
}

}  // namespace
}  // namespace tovrin::service
