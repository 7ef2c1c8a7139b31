#include <gtest/gtest.h>

#include "dns.hpp"
#include "support.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::service {
namespace {

using test::FakeToolRunner;

using test::ip;

constexpr char kDnsList[] = "Where-Object";
constexpr char kRead[] = "NameServer";
constexpr char kSet[] = "Set-DnsClientServerAddress";

TEST(Dns, AdapterListIsReadStrictly) {
  struct Case {
    std::string out;
    const char* error;  // nullptr: read
  } cases[] = {
      {"[]\r\n", nullptr},
      {"[\"Wi-Fi\",\"Ethernet 2\"]", nullptr},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\"Wi-Fi\"", "invalid type: string \"Wi-Fi\", expected a sequence at line 1 column 7"},
      {"[\"Wi-Fi\",\n7]", "invalid type: integer `7`, expected a string at line 2 column 1"},
  };
  for (const auto& c : cases) {
    FakeToolRunner runner;
    runner.on(kDnsList, c.out);
    auto names = list_dns_adapters(runner.tools());
    if (c.error == nullptr) {
      EXPECT_TRUE(names) << c.out;
    } else {
      ASSERT_FALSE(names) << c.out;
      EXPECT_EQ(names.error(), PlatformError::os(c.error)) << c.out;
    }
  }
}

TEST(Dns, UsePublicDnsSavesWhatItReplaces) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  FakeToolRunner runner;
  runner.on(kDnsList, R"(["Ethernet","Wi-Fi","Already"])");
  runner.on(kRead, "", 0, "", "Ethernet");                  // automatic servers
  runner.on(kRead, "8.8.8.8,1.1.1.1\r\n", 0, "", "Wi-Fi");  // the public pair, other order
  runner.on(kRead, "1.1.1.1,8.8.8.8\r\n", 0, "", "Already");
  runner.on(kSet, "");
  auto saved = use_public_dns(runner.tools(), record);
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(*saved,
            (std::vector<DnsSetting>{{"Ethernet", {}}, {"Wi-Fi", {ip("8.8.8.8"), ip("1.1.1.1")}}}));
  EXPECT_EQ(runner.adapters_of(kSet), (std::vector<std::string>{"Ethernet", "Wi-Fi"}));
  for (const auto& call : runner.calls) {
    if (call.args.back().find(kSet) == std::string::npos) continue;
    EXPECT_EQ(call.env, (base::ScriptValues{{"QVR_ADAPTER", call.env[0].second},
                                            {"QVR_DNS", "1.1.1.1,8.8.8.8"}}));
  }

  FakeToolRunner nothing_up;
  nothing_up.on(kDnsList, "[]");
  auto empty = use_public_dns(nothing_up.tools(), record);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(Dns, UsePublicDnsPutsChangedAdaptersBackWhenALaterOneFails) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  const char* adapters =
      R"([{"name":"Ethernet","disabled":false},{"name":"Wi-Fi","disabled":false}])";
  {
    FakeToolRunner runner;
    runner.on(kDnsList, R"(["Ethernet","Wi-Fi"])");
    runner.on(test::kAdapterList, adapters);
    runner.on(kRead, "192.168.1.1", 0, "", "Ethernet");
    runner.on(kRead, "", 0, "", "Wi-Fi");
    runner.on(kSet, "", 1, "set failed", "Wi-Fi");
    runner.on(kSet, "");
    auto result = use_public_dns(runner.tools(), record);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PlatformError::os("set failed"));
    // Ethernet set to the public pair, Wi-Fi tried, then Ethernet given 192.168.1.1 again.
    std::vector<std::string> dns_values;
    for (const auto& call : runner.calls) {
      if (call.args.back().find(kSet) != std::string::npos) {
        dns_values.push_back(call.env[0].second + "=" + call.env[1].second);
      }
    }
    EXPECT_EQ(dns_values,
              (std::vector<std::string>{"Ethernet=1.1.1.1,8.8.8.8", "Wi-Fi=1.1.1.1,8.8.8.8",
                                        "Ethernet=192.168.1.1"}));
  }
  {
    // The second name breaks the adapter-name rule: every adapter is read before any is set,
    // so nothing changes.
    FakeToolRunner runner;
    runner.on(kDnsList, R"(["Ethernet","Bob's Wi-Fi"])");
    runner.on(test::kAdapterList, adapters);
    runner.on(kRead, "", 0, "", "Ethernet");
    runner.on(kSet, "");
    auto result = use_public_dns(runner.tools(), record);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PlatformError::os("invalid adapter name"));
    EXPECT_TRUE(runner.adapters_of(kSet).empty());
  }
  {
    // Putting the first back fails too: the error names it, with the servers it had.
    FakeToolRunner runner;
    runner.on(kDnsList, R"(["Ethernet","Wi-Fi"])");
    runner.on(kRead, "192.168.1.1", 0, "", "Ethernet");
    runner.on(kRead, "", 0, "", "Wi-Fi");
    runner.fail_for(kSet, "Wi-Fi", "1.1.1.1,8.8.8.8", "set failed");
    runner.fail_for(kSet, "Ethernet", "192.168.1.1", "restore failed");
    runner.on(kSet, "");
    auto result = use_public_dns(runner.tools(), record);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PlatformError::os("set failed")
                                  .with_left_changed({{}, {{"Ethernet", {ip("192.168.1.1")}}}}));
  }
}

// Every static server of an adapter is kept, up to the one limit; a list that restore_dns would
// refuse (more servers, more adapters, a server it refuses) is refused before any change.
TEST(Dns, UsePublicDnsKeepsEveryServerAndRefusesWhatCouldNotBeRestored) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  auto servers = [](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? ",10.0.0." : "10.0.0.") + std::to_string(i + 1);
    return out;
  };
  std::string nine_names = "[";
  for (int i = 0; i < 9; ++i) nine_names += (i ? ",\"LAN " : "\"LAN ") + std::to_string(i) + "\"";
  nine_names += "]";
  struct Case {
    const char* name;
    std::string adapters;
    std::string name_servers;  // every adapter's NameServer value
    const char* error;         // nullptr: switched
  } cases[] = {
      {"all 32 servers", R"(["Ethernet"])", servers(protocol::kMaxDnsServers), nullptr},
      {"33 servers", R"(["Ethernet"])", servers(protocol::kMaxDnsServers + 1),
       "invalid DNS servers"},
      {"a server restore_dns refuses", R"(["Ethernet"])", "10.0.0.1,0.0.0.0",
       "invalid DNS servers"},
      {"nine adapters", nine_names, "10.0.0.1", "invalid DNS list"},
  };
  for (const auto& c : cases) {
    FakeToolRunner runner;
    runner.on(kDnsList, c.adapters);
    runner.on(kRead, c.name_servers + "\r\n");
    runner.on(kSet, "");
    auto result = use_public_dns(runner.tools(), record);
    if (c.error) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), PlatformError::os(c.error)) << c.name;
      EXPECT_TRUE(runner.adapters_of(kSet).empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(result) << c.name << ": " << result.error().display();
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ(result->at(0).servers.size(), protocol::kMaxDnsServers) << c.name;
    EXPECT_EQ(result->at(0).servers.back(), ip("10.0.0.32"));
  }
}

TEST(Dns, RestoreChecksEveryAdapterFirstAndResetsEmptyListsToAutomatic) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  FakeToolRunner runner;
  runner.on(test::kAdapterList,
            R"([{"name":"Ethernet","disabled":true},{"name":"Wi-Fi","disabled":false}])");
  runner.on(kSet, "");
  auto missing = restore_dns(runner.tools(), record, {{"Wi-Fi", {}}, {"Removed", {ip("1.1.1.1")}}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), PlatformError::not_found("Removed"));
  EXPECT_TRUE(runner.adapters_of(kSet).empty());

  // A disabled adapter that is still present passes.
  ASSERT_TRUE(restore_dns(runner.tools(), record,
                          {{"Ethernet", {ip("192.168.1.1"), ip("192.168.1.2")}}, {"Wi-Fi", {}}}));
  std::vector<base::ScriptValues> envs;
  for (const auto& call : runner.calls) {
    if (call.args.back().find(kSet) != std::string::npos) envs.push_back(call.env);
  }
  EXPECT_EQ(envs, (std::vector<base::ScriptValues>{
                      {{"QVR_ADAPTER", "Ethernet"}, {"QVR_DNS", "192.168.1.1,192.168.1.2"}},
                      {{"QVR_ADAPTER", "Wi-Fi"}, {"QVR_DNS", ""}}}));
}

// However many adapters and however slow PowerShell is, the operation ends well within the app's
// limit on one call: no step starts after its time is up, each step's deadline is cut to what is
// left, and the error names the adapters it did not reach.
TEST(Dns, UsePublicDnsEndsInTimeAndNamesWhatItDidNotReach) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  FakeToolRunner runner;
  runner.cost = std::chrono::seconds(50);
  runner.on(kDnsList, R"(["A","B","C","D","E","F","G","H"])");
  runner.on(kRead, "192.168.1.1");
  runner.on(kSet, "");
  auto& tools = runner.tools();
  auto start = runner.now;
  tools.begin_operation();
  auto result = use_public_dns(tools, record);
  ASSERT_FALSE(result);
  // The list and four reads fill the 240 s for changes; E was not started.
  EXPECT_EQ(result.error(), PlatformError::os("the operation ran out of time; did not reach "
                                              "[\"E\", \"F\", \"G\", \"H\"]"));
  EXPECT_EQ(runner.calls.size(), 5u);
  EXPECT_LE(runner.now - start, protocol::kChangeTime);
  std::vector<long long> deadlines;
  for (const auto& call : runner.calls) deadlines.push_back(call.deadline.count());
  EXPECT_EQ(deadlines, (std::vector<long long>{120, 120, 120, 90, 40}));
  EXPECT_TRUE(runner.adapters_of(kSet).empty());
  EXPECT_EQ(store.saves, 0);

  // Two adapters, time up while setting the second: the first is put back in the time kept for
  // that.
  FakeToolRunner slow;
  slow.cost = std::chrono::seconds(50);
  slow.on(kDnsList, R"(["A","B"])");
  slow.on(kRead, "192.168.1.1");
  slow.on(kSet, "");
  slow.tools().begin_operation();
  slow.now += std::chrono::seconds(45);  // spent before the first script
  auto late = use_public_dns(slow.tools(), record);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(),
            PlatformError::os("the operation ran out of time; did not reach [\"B\"]"));
  EXPECT_EQ(slow.adapters_of(kSet), (std::vector<std::string>{"A", "A"}));
  EXPECT_EQ(FakeToolRunner::env_of(slow.calls.back(), "QVR_DNS"), "192.168.1.1");
  EXPECT_EQ(record.holds({Change::Kind::dns, "A", {ip("192.168.1.1")}}), false);
}

// What use_public_dns replaced is recorded before the change and stays until it is undone.
TEST(Dns, TheRecordHoldsWhatStaysReplaced) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  auto dns = [](const char* adapter, std::vector<base::Ipv4> servers) {
    return Change{Change::Kind::dns, adapter, std::move(servers)};
  };
  FakeToolRunner runner;
  runner.on(kDnsList, R"(["Ethernet","Wi-Fi","USB"])");
  runner.on(test::kAdapterList,
            R"([{"name":"Ethernet","disabled":false},{"name":"Wi-Fi","disabled":false},)"
            R"({"name":"USB","disabled":false}])");
  runner.on(kRead, "192.168.1.1", 0, "", "Ethernet");
  runner.on(kRead, "", 0, "", "Wi-Fi");
  runner.on(kRead, "10.0.0.1", 0, "", "USB");
  // USB fails; Wi-Fi is put back, Ethernet cannot be.
  runner.fail_for(kSet, "USB", "1.1.1.1,8.8.8.8", "set failed");
  runner.fail_for(kSet, "Ethernet", "192.168.1.1", "restore failed");
  runner.on(kSet, "");
  auto result = use_public_dns(runner.tools(), record);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().left_changed().dns,
            (std::vector<DnsSetting>{{"Ethernet", {ip("192.168.1.1")}}}));
  EXPECT_EQ(record.holds(dns("Ethernet", {ip("192.168.1.1")})), true);
  EXPECT_EQ(record.holds(dns("Wi-Fi", {})), false);
  EXPECT_EQ(record.holds(dns("USB", {ip("10.0.0.1")})), false);

  // The app's undo of what was left puts it back and the record goes.
  FakeToolRunner undo;
  undo.on(test::kAdapterList, R"([{"name":"Ethernet","disabled":false}])");
  undo.on(kSet, "");
  ASSERT_TRUE(restore_dns(undo.tools(), record, {{"Ethernet", {ip("192.168.1.1")}}}));
  EXPECT_EQ(record.holds(dns("Ethernet", {ip("192.168.1.1")})), false);
}

}  // namespace
}  // namespace tovrin::service
