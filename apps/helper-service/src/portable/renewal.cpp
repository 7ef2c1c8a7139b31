#include "renewal.hpp"

#include <algorithm>
#include <string>

#include "tovrin/base/result.hpp"

namespace tovrin::service {
namespace {

bool usable(const base::Ipv4& address) {
  const auto& b = address.octets;
  if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0) return false;
  return !(b[0] == 169 && b[1] == 254);
}

const Ipv4Interface* interface_of(const NetworkTables& tables, std::uint32_t index) {
  auto it = std::find_if(tables.interfaces.begin(), tables.interfaces.end(),
                         [index](const Ipv4Interface& each) { return each.index == index; });
  return it == tables.interfaces.end() ? nullptr : &*it;
}

}  // namespace

const Ipv4Interface* default_route_interface(const NetworkTables& tables) {
  const Ipv4Interface* best = nullptr;
  std::uint64_t best_metric = 0;
  for (const auto& route : tables.routes) {
    if (route.prefix_length != 0) continue;
    const Ipv4Interface* on = interface_of(tables, route.index);
    if (on == nullptr || !on->connected) continue;
    // Both are 32-bit: their sum is not.
    std::uint64_t metric = std::uint64_t{route.metric} + on->metric;
    if (best == nullptr || metric < best_metric) {
      best = on;
      best_metric = metric;
    }
  }
  return best;
}

Renewal judge_renewal(const NetworkTables& tables, std::chrono::system_clock::time_point started,
                      bool ipconfig_ok) {
  const Ipv4Interface* on = default_route_interface(tables);
  if (on == nullptr) return Renewal::no_default_route;
  auto lease = std::find_if(tables.leases.begin(), tables.leases.end(),
                            [&](const DhcpLease& each) { return each.index == on->index; });
  bool from_dhcp = std::any_of(on->addresses.begin(), on->addresses.end(), [](const auto& each) {
    return each.from_dhcp && usable(each.address);
  });
  // An alternate configuration, used when no server answered, is set by hand.
  if (lease == tables.leases.end() || !lease->dhcp_enabled || !from_dhcp) {
    return Renewal::no_dhcp_address;
  }
  if (ipconfig_ok) return Renewal::renewed;
  auto second = std::chrono::floor<std::chrono::seconds>(started.time_since_epoch()).count();
  return lease->obtained >= second ? Renewal::renewed : Renewal::old_lease;
}

std::string_view not_renewed_text(Renewal renewal) {
  switch (renewal) {
    case Renewal::no_default_route:
      return "no connected adapter carries the IPv4 default route";
    case Renewal::no_dhcp_address:
      return "the adapter that carries the default route has no IPv4 address from DHCP";
    case Renewal::old_lease:
      return "the adapter that carries the default route kept its old DHCP lease";
    case Renewal::renewed:
      break;
  }
  return {};
}

PlatformResult<void> renew_ip(Tools& tools, const NetworkTablesFn& tables, const WallClock& now) {
  auto deadline = tools.deadline(base::deadlines::ipconfig, Phase::change);
  if (!deadline) return std::unexpected(PlatformError::os(std::string(kOutOfTime)));
  const auto started = now();
  auto ran = tools.runner.run({tools.ipconfig, {"/renew"}, {}, *deadline});
  // ipconfig waits for every adapter's server; the main one may have renewed long before.
  const bool out_of_time = !ran && ran.error() == base::deadline_text(tools.ipconfig, *deadline);
  if (!ran && !out_of_time) return std::unexpected(PlatformError::os(ran.error()));
  TOVRIN_TRY(read, tables());
  auto renewal = judge_renewal(*read, started, ran && ran->exit_code == 0);
  if (renewal == Renewal::renewed) return {};
  return std::unexpected(
      PlatformError::os(out_of_time ? ran.error() : std::string(not_renewed_text(renewal))));
}

}  // namespace tovrin::service
