#include "renewal.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "support.hpp"

namespace tovrin::service {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;
using test::FakeToolRunner;

constexpr std::int64_t kStart = 1'700'000'000;
constexpr std::int64_t kYesterday = kStart - 86'400;
// The request starts 0.4 s into its second.
const system_clock::time_point kStarted{seconds(kStart) + std::chrono::milliseconds(400)};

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

// Renewed means a lease obtained since the request started, on the adapter Windows sends internet
// traffic through: an old lease's address, which Windows keeps after a renewal that failed, is
// not one, nor is a lease on another adapter.
TEST(Renewal, IsJudgedByTheLeaseOfTheDefaultRoutesAdapter) {
  const auto eth = [](std::int64_t obtained) {
    return Adapter{3, true, 25, {dhcp("192.168.1.34")}, true, obtained, 0};
  };
  struct Case {
    const char* name;
    std::vector<Adapter> adapters;
    bool ipconfig_ok;
    Renewal want;
  } cases[] = {
      {"a new lease", {eth(kStart + 3)}, false, Renewal::renewed},
      {"the old lease kept after a failed renewal", {eth(kYesterday)}, false, Renewal::old_lease},
      {"a lease stamped in the second the request started", {eth(kStart)}, false, Renewal::renewed},
      {"a lease of the second before", {eth(kStart - 1)}, false, Renewal::old_lease},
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
    EXPECT_EQ(judge_renewal(tables_of(c.adapters), kStarted, c.ipconfig_ok), c.want) << c.name;
  }

  // A route that names no adapter of the table, and an adapter without a lease row.
  NetworkTables odd = tables_of({eth(kStart + 3)});
  odd.routes.insert(odd.routes.begin(), {0, 99, 0});
  EXPECT_EQ(judge_renewal(odd, kStarted, false), Renewal::renewed);
  odd.leases.clear();
  EXPECT_EQ(judge_renewal(odd, kStarted, true), Renewal::no_dhcp_address);
  // Metrics near the top of their range add up without wrapping.
  NetworkTables high = tables_of(
      {{3, true, 2, {}, true, 0, 0xFFFFFFFF}, {7, true, 1, {dhcp("10.0.0.7")}, true, kStart, 1}});
  EXPECT_EQ(default_route_interface(high)->index, 7u);
}

TEST(Renewal, RenewIpRunsIpconfigAndJudgesTheTablesReadAfterIt) {
  const auto tables = [](std::int64_t obtained) {
    return [obtained]() -> PlatformResult<NetworkTables> {
      return tables_of({{3, true, 25, {dhcp("192.168.1.34")}, true, obtained, 0}});
    };
  };
  // The request's time is taken before ipconfig runs.
  FakeToolRunner runner;
  // A secondary adapter without a server: an error in the PC's language, and exit code 1.
  runner.on("/renew", "Помилка під час оновлення інтерфейсу Ethernet", 1, "");
  std::size_t runs_before_clock = 99;
  const WallClock clock = [&] {
    runs_before_clock = runner.calls.size();
    return kStarted;
  };
  EXPECT_TRUE(renew_ip(runner.tools(), tables(kStart), clock));
  EXPECT_EQ(runs_before_clock, 0u);
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0].program, FakeToolRunner::kIpconfig);
  EXPECT_EQ(runner.calls[0].deadline, base::deadlines::ipconfig);
  EXPECT_EQ(runner.calls[0].args, (std::vector<std::string>{"/renew"}));
  EXPECT_EQ(renew_ip(runner.tools(), tables(kYesterday), clock).error(),
            PlatformError::os("the adapter that carries the default route kept its old DHCP "
                              "lease"));
  EXPECT_EQ(
      renew_ip(
          runner.tools(), [] { return PlatformResult<NetworkTables>(NetworkTables{}); }, clock)
          .error(),
      PlatformError::os("no connected adapter carries the IPv4 default route"));

  // Past its deadline, a secondary adapter still waiting for a server: the tables are read all
  // the same, and the deadline is the reason when they show no renewal.
  const std::string late =
      base::deadline_text(FakeToolRunner::kIpconfig, base::deadlines::ipconfig);
  FakeToolRunner slow;
  slow.rules.push_back({"/renew", {}, {}, late});
  EXPECT_TRUE(renew_ip(slow.tools(), tables(kStart + 20), clock));
  EXPECT_EQ(renew_ip(slow.tools(), tables(kYesterday), clock).error(), PlatformError::os(late));

  FakeToolRunner missing;
  missing.rules.push_back({"/renew", {}, {}, "File not found. (os error 2)"});
  bool asked = false;
  auto no_tool = renew_ip(
      missing.tools(),
      [&] {
        asked = true;
        return PlatformResult<NetworkTables>(NetworkTables{});
      },
      clock);
  EXPECT_EQ(no_tool.error(), PlatformError::os("File not found. (os error 2)"));
  EXPECT_FALSE(asked);

  FakeToolRunner unreadable;
  unreadable.on("/renew", "");
  EXPECT_EQ(renew_ip(
                unreadable.tools(),
                []() -> PlatformResult<NetworkTables> {
                  return std::unexpected(PlatformError::os("Not enough memory. (os error 8)"));
                },
                clock)
                .error(),
            PlatformError::os("Not enough memory. (os error 8)"));
}

}  // namespace
}  // namespace tovrin::service
