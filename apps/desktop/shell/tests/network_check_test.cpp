/*
 * Table-driven tests for the network check: each case builds a scripted PC from a JSON description
 * of its adapters and network, optionally scripts failures on some calls, runs
 * `network_check_job`, and compares the six step states, the events emitted, the problem, the
 * Wi-Fi flag and the exact ordered calls made on the PC. The call list is what pins down the
 * check's order: which host is tried next when one fails, and that a step stopping early skips
 * every probe after it. Two further tests check the report's key order and echoed flags, and what
 * a failed status query leaves out.
 */
#include "network_check.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support.hpp"

namespace tovrin::shell {
namespace {

using core::PlatformError;
using namespace testing;

// A wired adapter with an address and a gateway; its gateway is the address `kPing` pings.
constexpr std::string_view kEthernet =
    R"({"name":"Ethernet","wired":true,"ip":"192.168.1.34","gateway":"192.168.1.1"})";

// Joins JSON fragments into an array, adding a comma only once `out` holds more than the opening
// bracket: two items give "[a,b]", none give "[]".
std::string adapters(std::initializer_list<std::string_view> list) {
  std::string out = "[";
  for (auto a : list) {
    if (out.size() > 1) out += ",";
    out += a;
  }
  return out + "]";
}

// One row of the table, named by `name` so each row runs as its own test.
struct NetCase {
  std::string name;
  std::string adapters;
  std::string network_extra;  // further members of "network", with a leading comma
  // Null when nothing is to fail; the test calls it only when it is set.
  std::function<void(ScriptedPc&)> script;
  std::string states;  // the six states, blank-separated
  // "null" expects a JSON null; any other text is expected as a quoted string.
  std::string problem;
  bool wifi = false;
  // Every call made on the PC, in order, as `call_texts` writes them.
  std::vector<std::string> calls;
};

const std::string kStatus = "network_status";
const std::string kPing = "ping_address 192.168.1.1";
const std::string kHelper = "helper_available";
std::string dns(std::string_view host, bool via_public) {
  return "dns_resolves " + std::string(host) + (via_public ? " true" : " false");
}
std::string tcp(std::string_view host) {
  return "tcp_reachable " + std::string(host) + " 443";
}
const std::string kMs = "www.microsoft.com";
const std::string kGoogle = "www.google.com";
const std::string kFlare = "www.cloudflare.com";

std::vector<NetCase> cases() {
  // A script that makes every call of `op` fail.
  const auto fail = [](Op op) {
    return [op](ScriptedPc& pc) { pc.fail_always(op, PlatformError::os("test")); };
  };
  // A script that fails `op` only for the listed argument texts, each added separately.
  const auto fail_when = [](Op op, std::vector<std::string> args) {
    return [op, args](ScriptedPc& pc) {
      for (const auto& a : args) pc.fail_when(op, a, PlatformError::os("test"));
    };
  };
  // The adapter step fails and every later step is skipped.
  const std::string all_skipped = "failed skipped skipped skipped skipped skipped";
  const std::string no_address_states = "ok ok failed skipped skipped skipped";
  // When the check stops before the router step, only the status query and the helper query run;
  // `healthy` has the first host succeed for names and TCP.
  const std::vector<std::string> stopped{kStatus, kHelper};
  const std::vector<std::string> healthy{kStatus, kPing, dns(kMs, false), tcp(kMs), kHelper};
  // `ip` is JSON text, so "null" gives a null address and a quoted address must bring its own
  // quotes.
  auto with_ip = [](std::string ip) {
    return R"({"name":"Ethernet","ip":)" + ip + R"(,"gateway":"192.168.1.1"})";
  };
  return {
      {"Healthy", adapters({kEthernet}), "", nullptr, "ok ok ok ok ok ok", "null", false, healthy},
      {"NoAdapters", "[]", "", nullptr, all_skipped, "no_adapter", false, stopped},
      {"StatusQueryFails", adapters({kEthernet}), R"(,"vpn":true)", fail(Op::network_status),
       all_skipped, "no_adapter", false, stopped},
      {"OnlyAdapterDisabled", adapters({R"({"name":"Ethernet","disabled":true})"}), "", nullptr,
       all_skipped, "adapter_disabled", false, stopped},
      {"RadioOff", adapters({R"({"name":"Wi-Fi","wired":false,"radio_on":false,"up":false})"}), "",
       nullptr, all_skipped, "adapter_off", false, stopped},
      // The Wi-Fi keeps its link and address from before the radio went off, but carries nothing.
      {"WifiRadioOffIsNotConnected",
       adapters({R"({"name":"Ethernet","up":false})",
                 R"({"name":"Wi-Fi","wired":false,"radio_on":false,"ip":"10.1.1.7",)"
                 R"("gateway":"10.1.1.1"})"}),
       "", nullptr, "ok failed skipped skipped skipped skipped", "not_connected", false, stopped},
      {"UsableButNotUp", adapters({R"({"name":"Ethernet","up":false})"}), "", nullptr,
       "ok failed skipped skipped skipped skipped", "not_connected", false, stopped},
      // With nothing up, the first usable adapter tells whether the PC is on Wi-Fi.
      {"UsableWirelessNotUp",
       adapters({R"({"name":"Ethernet","disabled":true})",
                 R"({"name":"Wi-Fi","wired":false,"up":false})"}),
       "", nullptr, "ok failed skipped skipped skipped skipped", "not_connected", true, stopped},
      {"SelfAssignedAddress", adapters({with_ip(R"("169.254.10.20")")}), "", nullptr,
       no_address_states, "no_address", false, stopped},
      {"LoopbackAddress", adapters({with_ip(R"("127.0.0.1")")}), "", nullptr, no_address_states,
       "no_address", false, stopped},
      {"UnsetAddress", adapters({with_ip(R"("0.0.0.0")")}), "", nullptr, no_address_states,
       "no_address", false, stopped},
      {"NoAddress", adapters({with_ip("null")}), "", nullptr, no_address_states, "no_address",
       false, stopped},
      {"AddressNextToSelfAssignedPasses", adapters({with_ip(R"("169.253.1.1")")}), "", nullptr,
       "ok ok ok ok ok ok", "null", false, healthy},
      // The route goes through the second adapter, so names and TCP work.
      {"NoGatewayFailsOnlyTheRouter",
       adapters({R"({"name":"Ethernet","ip":"10.0.0.5"})",
                 R"({"name":"Ethernet 2","ip":"10.0.1.5","gateway":"10.0.1.1"})"}),
       "",
       nullptr,
       "ok ok ok failed ok ok",
       "null",
       false,
       {kStatus, dns(kMs, false), tcp(kMs), kHelper}},
      {"RouterSilentNamesOkTcpFails",
       adapters({kEthernet}),
       R"(,"proxy_enabled":true,"proxy_works":false)",
       fail(Op::ping_address),
       "ok ok ok failed ok failed",
       "router_unreachable",
       false,
       {kStatus, kPing, dns(kMs, false), tcp(kMs), tcp(kGoogle), kHelper}},
      {"RouterAndNamesFail",
       adapters({R"({"name":"Ethernet","ip":"192.168.1.34","gateway":"192.168.1.1",)"
                 R"("gateway_answers":false})"}),
       R"(,"internet_works":false)",
       nullptr,
       "ok ok ok failed failed failed",
       "router_unreachable",
       false,
       {kStatus, kPing, dns(kMs, false), dns(kGoogle, false), dns(kFlare, false), kHelper}},
      // Many routers ignore pings and still carry traffic: the internet works, so no problem.
      {"RouterIgnoresPings",
       adapters({R"({"name":"Ethernet","ip":"192.168.1.34","gateway":"192.168.1.1",)"
                 R"("gateway_answers":false})"}),
       "",
       nullptr,
       "ok ok ok failed ok ok",
       "null",
       false,
       {kStatus, kPing, dns(kMs, false), tcp(kMs), kHelper}},
      {"DnsBrokenSecondPublicAnswer",
       adapters({kEthernet}),
       R"(,"dns_cache_stale":true)",
       fail_when(Op::dns_resolves, {kMs + " true"}),
       "ok ok ok ok failed failed",
       "dns_broken",
       false,
       {kStatus, kPing, dns(kMs, false), dns(kGoogle, false), dns(kFlare, false), dns(kMs, true),
        dns(kGoogle, true), kHelper}},
      {"NamesFailEverywhereWithProxy",
       adapters({kEthernet}),
       R"(,"dns_cache_stale":true,"proxy_enabled":true,"proxy_works":true)",
       fail_when(Op::dns_resolves, {kMs + " true", kGoogle + " true", kFlare + " true"}),
       "ok ok ok ok failed failed",
       "proxy",
       false,
       {kStatus, kPing, dns(kMs, false), dns(kGoogle, false), dns(kFlare, false), dns(kMs, true),
        dns(kGoogle, true), dns(kFlare, true), kHelper}},
      {"TcpFailsBehindProxy",
       adapters({kEthernet}),
       R"(,"proxy_enabled":true,"proxy_works":false)",
       nullptr,
       "ok ok ok ok ok failed",
       "proxy",
       false,
       {kStatus, kPing, dns(kMs, false), tcp(kMs), tcp(kGoogle), kHelper}},
      {"TcpFailsWithoutProxy",
       adapters({kEthernet}),
       "",
       fail(Op::tcp_reachable),
       "ok ok ok ok ok failed",
       "no_internet",
       false,
       {kStatus, kPing, dns(kMs, false), tcp(kMs), tcp(kGoogle), kHelper}},
      {"SecondAdapterUpAndWireless",
       adapters({R"({"name":"Ethernet","up":false})",
                 R"({"name":"Wi-Fi","wired":false,"ip":"10.1.1.7","gateway":"10.1.1.1"})"}),
       "",
       nullptr,
       "ok ok ok ok ok ok",
       "null",
       true,
       {kStatus, "ping_address 10.1.1.1", dns(kMs, false), tcp(kMs), kHelper}},
      {"LaterHostsTriedInOrder",
       adapters({kEthernet}),
       "",
       [](ScriptedPc& pc) {
         // With the first host failing locally, the next host is tried for names before any TCP
         // probe, as the expected calls show.
         pc.fail_when(Op::dns_resolves, kMs + " false", PlatformError::os("test"));
         pc.fail_when(Op::tcp_reachable, kMs + " 443", PlatformError::os("test"));
       },
       "ok ok ok ok ok ok",
       "null",
       false,
       {kStatus, kPing, dns(kMs, false), dns(kGoogle, false), tcp(kMs), tcp(kGoogle), kHelper}},
  };
}

// Runs `StepsEventsProblemAndCalls` once for each row that `cases()` returns.
class NetworkCheckTable : public ::testing::TestWithParam<NetCase> {};

TEST_P(NetworkCheckTable, StepsEventsProblemAndCalls) {
  const NetCase& c = GetParam();
  // `network_extra` starts with a comma, so its members land after "adapters" inside "network".
  auto pc = pc_from(R"({"network":{"adapters":)" + c.adapters + c.network_extra + "}}");
  // Failures are scripted after the PC is built and before the check runs.
  if (c.script) c.script(*pc);
  EventLog log;

  // The flag passed here comes back as the report's "demo" member, as the test below shows with
  // true.
  auto result = network_check_job(*pc, false, log.emit());
  ASSERT_TRUE(result) << result.error();
  const auto& report = *result;

  std::vector<std::string> states;
  std::vector<std::pair<std::string, std::string>> expected_events;
  // Step i must carry the name of `NetStep` i, so the steps follow the enum's order; one
  // "network-step" event is expected per step, in the same order and with the same state.
  for (std::size_t i = 0; i < report["steps"].size(); ++i) {
    const auto& pair = report["steps"][i];
    EXPECT_EQ(pair[0], base::enum_name(static_cast<NetStep>(i)));
    states.push_back(pair[1]);
    expected_events.emplace_back("network-step", R"({"step":")" + pair[0].get<std::string>() +
                                                     R"(","state":")" + pair[1].get<std::string>() +
                                                     R"("})");
  }
  std::string joined;
  // Joined with single spaces to compare against the blank-separated `states` of the row.
  for (const auto& s : states) joined += (joined.empty() ? "" : " ") + s;
  EXPECT_EQ(joined, c.states);
  EXPECT_EQ(log.events(), expected_events);
  // A null problem dumps as null, a set one as a quoted string, matching how `problem` is written
  // in the rows.
  EXPECT_EQ(report["problem"].dump(),
            c.problem == "null" ? std::string("null") : "\"" + c.problem + "\"");
  EXPECT_EQ(report["wifi"], c.wifi);
  EXPECT_EQ(call_texts(pc->calls()), c.calls);
}

// Each instance is named after its row, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Cases, NetworkCheckTable, ::testing::ValuesIn(cases()),
                         [](const auto& test_info) { return test_info.param.name; });

// Compared as compact text, so both the members and their order are checked: "vpn_active" comes
// from the description's "vpn", "admin_helper" from "helper_service_installed", "demo" from the
// true passed in.
TEST(NetworkCheck, ReportKeepsItsKeyOrderAndEchoesFlags) {
  auto pc = pc_from(R"({"helper_service_installed":false,)"
                    R"("network":{"vpn":true,"adapters":[)" +
                    std::string(kEthernet) + "]}}");
  EventLog log;
  auto result = network_check_job(*pc, true, log.emit());
  EXPECT_EQ(compact(result), R"({"steps":[["adapter","ok"],["connection","ok"],["address","ok"],)"
                             R"(["router","ok"],["names","ok"],["internet","ok"]],"problem":null,)"
                             R"("wifi":false,"vpn_active":true,"admin_helper":false,"demo":true})");
  // Events go out as the steps are taken, the adapter step first.
  ASSERT_FALSE(log.events().empty());
  EXPECT_EQ(log.events().front().second, R"({"step":"adapter","state":"ok"})");
}

// With no emitter, `network_job` still reports six steps; a failed status query counts as no
// adapter and drops the description's "vpn":true.
TEST(NetworkCheck, FailedStatusHidesTheVpnFlag) {
  auto pc = pc_from(R"({"network":{"vpn":true,"adapters":[]}})");
  pc->fail_always(Op::network_status, core::PlatformError::os("boom"));
  auto report = network_job(*pc, nullptr, false);
  EXPECT_FALSE(report.vpn_active);
  EXPECT_EQ(report.problem, NetworkProblem::no_adapter);
  EXPECT_EQ(report.steps.size(), 6u);
}

}  // namespace
}  // namespace tovrin::shell
