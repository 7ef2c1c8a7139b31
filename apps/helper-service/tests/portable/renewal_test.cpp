#include "renewal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "support.hpp"

namespace tovrin::service {
namespace {

using test::FakeToolRunner;

constexpr std::int64_t kStart = 1'700'000'000;
constexpr std::int64_t kYesterday = kStart - 86'400;

Ipv4Unicast dhcp(const char* text) {
  return {*base::parse_ipv4(text), true};
}
Ipv4Unicast manual(const char* text) {
  return {*base::parse_ipv4(text), false};
}

// One adapter as the three tables show it.
struct Adapter {
  std::uint32_t index;
  bool connected;
  std::uint32_t metric;  // the interface's
  std::vector<Ipv4Unicast> addresses;
  bool dhcp_enabled;
  std::int64_t obtained;
  std::optional<std::uint32_t> default_route;  // the default route's own metric, if it has one
};

NetworkTables tables_of(const std::vector<Adapter>& adapters) {
  NetworkTables tables;
  for (const auto& a : adapters) {
    tables.interfaces.push_back({a.index, a.connected, a.metric, a.addresses});
    tables.leases.push_back({a.index, a.dhcp_enabled, a.obtained});
    // Routes to the adapter's own network come first in the table and carry no traffic beyond.
    tables.routes.push_back({24, a.index, 0});
    if (a.default_route) tables.routes.push_back({0, a.index, *a.default_route});
  }
  return tables;
}

// An Ethernet adapter with the default route and a lease from DHCP.
Adapter eth(std::int64_t obtained, const char* address = "192.168.1.34") {
  return Adapter{3, true, 25, {dhcp(address)}, true, obtained, 0};
}

// The same adapters as before the request: each lease obtained yesterday.
std::vector<Adapter> yesterday(std::vector<Adapter> adapters) {
  for (auto& a : adapters) a.obtained = kYesterday;
  return adapters;
}

// Renewed means the lease changed during the request, on the adapter Windows sends internet
// traffic through: an old lease's address, which Windows keeps after a renewal that failed, is
// not one, nor is a lease on another adapter. The lease is compared with itself, whatever the
// clock said meanwhile.
TEST(Renewal, IsJudgedByTheLeaseOfTheDefaultRoutesAdapter) {
  struct Case {
    const char* name;
    std::vector<Adapter> after;
    bool ipconfig_ok;
    Renewal want;
    // The tables before the request; none: the same adapters with yesterday's leases.
    std::optional<std::vector<Adapter>> before = std::nullopt;
  } cases[] = {
      {"a new lease", {eth(kStart + 3)}, false, Renewal::renewed},
      {"the old lease kept after a failed renewal", {eth(kYesterday)}, false, Renewal::old_lease},
      // A hardware clock that ran ahead stamped the old lease; time sync then set the clock back.
      {"the old lease, stamped ahead of a clock set back since",
       {eth(kStart + 3'600)},
       false,
       Renewal::old_lease,
       std::vector<Adapter>{eth(kStart + 3'600)}},
      {"a new lease stamped by a clock set back during the request",
       {eth(kYesterday + 5)},
       false,
       Renewal::renewed},
      {"a new lease stamped by a clock set forward during the request",
       {eth(kStart + 30 * 86'400)},
       false,
       Renewal::renewed},
      {"the same lease time with a new address",
       {eth(kYesterday, "192.168.1.80")},
       false,
       Renewal::renewed,
       std::vector<Adapter>{eth(kYesterday)}},
      {"a first lease where there was none",
       {eth(kStart)},
       false,
       Renewal::renewed,
       std::vector<Adapter>{}},
      {"ipconfig renewed every adapter", {eth(kYesterday)}, true, Renewal::renewed},
      {"a static alternate configuration after no server answered",
       {{3, true, 25, {manual("192.168.1.50")}, true, kYesterday, 0}},
       true,
       Renewal::no_dhcp_address},
      {"DHCP switched off",
       {{3, true, 25, {manual("192.168.1.50")}, false, 0, 0}},
       true,
       Renewal::no_dhcp_address},
      {"only a self-assigned address",
       {{3, true, 25, {dhcp("169.254.10.2")}, true, kStart + 3, 0}},
       false,
       Renewal::no_dhcp_address},
      {"no address yet",
       {{3, true, 25, {dhcp("0.0.0.0")}, true, kStart + 3, 0}},
       false,
       Renewal::no_dhcp_address},
      // Route metric plus interface metric: Ethernet 0 + 25 beats Wi-Fi 50 + 5, though Wi-Fi's
      // interface metric is the lower.
      {"of two adapters, the old lease on the one the routes prefer",
       {{7, true, 5, {dhcp("10.0.0.7")}, true, kStart + 3, 50}, eth(kYesterday)},
       false,
       Renewal::old_lease},
      {"of two adapters, a new lease on the one the routes prefer",
       {{7, true, 5, {dhcp("10.0.0.7")}, true, kYesterday, 50}, eth(kStart + 3)},
       false,
       Renewal::renewed},
      {"a secondary adapter without a server beside it",
       {{7, true, 5, {dhcp("169.254.10.2")}, true, kYesterday, std::nullopt}, eth(kStart + 3)},
       false,
       Renewal::renewed},
      {"the default route of a disconnected adapter carries nothing",
       {{3, false, 1, {dhcp("192.168.1.34")}, true, kYesterday, 0},
        {7, true, 50, {dhcp("10.0.0.7")}, true, kStart + 3, 0}},
       false,
       Renewal::renewed},
      {"no default route",
       {{3, true, 25, {dhcp("192.168.1.34")}, true, kStart, std::nullopt}},
       true,
       Renewal::no_default_route},
      {"no adapter", {}, true, Renewal::no_default_route},
  };
  for (const auto& c : cases) {
    const auto before = tables_of(c.before.value_or(yesterday(c.after)));
    EXPECT_EQ(judge_renewal(before, tables_of(c.after), c.ipconfig_ok), c.want) << c.name;
  }

  // A route that names no adapter of the table, and an adapter without a lease row.
  const NetworkTables old = tables_of({eth(kYesterday)});
  NetworkTables odd = tables_of({eth(kStart + 3)});
  odd.routes.insert(odd.routes.begin(), {0, 99, 0});
  EXPECT_EQ(judge_renewal(old, odd, false), Renewal::renewed);
  odd.leases.clear();
  EXPECT_EQ(judge_renewal(old, odd, true), Renewal::no_dhcp_address);
  // Metrics near the top of their range add up without wrapping.
  NetworkTables high = tables_of(
      {{3, true, 2, {}, true, 0, 0xFFFFFFFF}, {7, true, 1, {dhcp("10.0.0.7")}, true, kStart, 1}});
  EXPECT_EQ(default_route_interface(high)->index, 7u);
}

// The tables as read one after another: the first read before ipconfig runs, the second after.
struct TablesRead {
  std::vector<std::int64_t> obtained;  // the lease's time at each read
  const FakeToolRunner* runner = nullptr;
  std::vector<std::size_t> runs_before;  // ipconfig runs seen at each read
  NetworkTablesFn fn() {
    return [this]() -> PlatformResult<NetworkTables> {
      runs_before.push_back(runner->calls.size());
      const auto at = obtained.at(std::min(runs_before.size(), obtained.size()) - 1);
      return tables_of({eth(at)});
    };
  }
};

TEST(Renewal, RenewIpReadsTheLeaseBeforeAndAfterIpconfig) {
  FakeToolRunner runner;
  // A secondary adapter without a server: an error in the PC's language, and exit code 1.
  runner.on("/renew", "Помилка під час оновлення інтерфейсу Ethernet", 1, "");
  TablesRead renewed{{kYesterday, kStart}, &runner};
  EXPECT_TRUE(renew_ip(runner.tools(), renewed.fn()));
  EXPECT_EQ(renewed.runs_before, (std::vector<std::size_t>{0, 1}));
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0].program, FakeToolRunner::kIpconfig);
  EXPECT_EQ(runner.calls[0].deadline, base::deadlines::ipconfig);
  EXPECT_EQ(runner.calls[0].args, (std::vector<std::string>{"/renew"}));
  TablesRead kept{{kYesterday}, &runner};
  EXPECT_EQ(renew_ip(runner.tools(), kept.fn()).error(),
            PlatformError::os("the adapter that carries the default route kept its old DHCP "
                              "lease"));
  EXPECT_EQ(renew_ip(runner.tools(), [] { return PlatformResult<NetworkTables>(NetworkTables{}); })
                .error(),
            PlatformError::os("no connected adapter carries the IPv4 default route"));

  // Past its deadline, a secondary adapter still waiting for a server: the tables are read all
  // the same, and the deadline is the reason when they show no renewal.
  const std::string late =
      base::deadline_text(FakeToolRunner::kIpconfig, base::deadlines::ipconfig);
  FakeToolRunner slow;
  slow.rules.push_back({"/renew", {}, {}, late});
  TablesRead slow_renewed{{kYesterday, kStart + 20}, &slow};
  EXPECT_TRUE(renew_ip(slow.tools(), slow_renewed.fn()));
  TablesRead slow_kept{{kYesterday}, &slow};
  EXPECT_EQ(renew_ip(slow.tools(), slow_kept.fn()).error(), PlatformError::os(late));

  FakeToolRunner missing;
  missing.rules.push_back({"/renew", {}, {}, "File not found. (os error 2)"});
  TablesRead no_tool{{kYesterday}, &missing};
  EXPECT_EQ(renew_ip(missing.tools(), no_tool.fn()).error(),
            PlatformError::os("File not found. (os error 2)"));
  EXPECT_EQ(no_tool.runs_before.size(), 1u);

  // Tables that cannot be read: before the request, nothing runs.
  FakeToolRunner unreadable;
  unreadable.on("/renew", "");
  const NetworkTablesFn fails = []() -> PlatformResult<NetworkTables> {
    return std::unexpected(PlatformError::os("Not enough memory. (os error 8)"));
  };
  EXPECT_EQ(renew_ip(unreadable.tools(), fails).error(),
            PlatformError::os("Not enough memory. (os error 8)"));
  EXPECT_TRUE(unreadable.calls.empty());
  int reads = 0;
  EXPECT_EQ(renew_ip(unreadable.tools(),
                     [&]() -> PlatformResult<NetworkTables> {
                       if (reads++ == 0) return tables_of({eth(kYesterday)});
                       return fails();
                     })
                .error(),
            PlatformError::os("Not enough memory. (os error 8)"));
  EXPECT_EQ(unreadable.calls.size(), 1u);
}

}  // namespace
}  // namespace tovrin::service
