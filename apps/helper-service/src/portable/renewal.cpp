/*
 * Decides whether ipconfig /renew renewed the DHCP lease of the adapter that carries the IPv4
 * default route, by comparing network tables read before and after the run. renew_ip reads the
 * tables through the injected function, runs ipconfig under the operation's change deadline, reads
 * them again and passes both snapshots to judge_renewal. judge_renewal picks the default-route
 * interface in the later snapshot with default_route_interface, then looks up its lease and DHCP
 * addresses by interface index in each snapshot. Any result other than renewed becomes an error
 * through not_renewed_text.
 */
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
  // Null when no interface has that index; with duplicate indexes the first in table order is
  // returned.
  return it == tables.interfaces.end() ? nullptr : &*it;
}

const DhcpLease* lease_of(const NetworkTables& tables, std::uint32_t index) {
  auto it = std::find_if(tables.leases.begin(), tables.leases.end(),
                         [index](const DhcpLease& each) { return each.index == index; });
  return it == tables.leases.end() ? nullptr : &*it;
}

// The interface's usable addresses from DHCP, in the table's order.
std::vector<base::Ipv4> dhcp_addresses(const Ipv4Interface& on) {
  std::vector<base::Ipv4> out;
  for (const auto& each : on.addresses) {
    // A usable address that did not come from DHCP is dropped, so a static address alone leaves
    // the list empty.
    if (each.from_dhcp && usable(each.address)) out.push_back(each.address);
  }
  return out;
}

}  // namespace

const Ipv4Interface* default_route_interface(const NetworkTables& tables) {
  const Ipv4Interface* best = nullptr;
  std::uint64_t best_metric = 0;
  for (const auto& route : tables.routes) {
    if (route.prefix_length != 0) continue;
    const Ipv4Interface* on = interface_of(tables, route.index);
    // A default route whose interface is missing from the table or is down never wins.
    if (on == nullptr || !on->connected) continue;
    // Both are 32-bit: their sum is not.
    std::uint64_t metric = std::uint64_t{route.metric} + on->metric;
    // Strict less-than keeps the first of equal sums, and the 64-bit sum keeps order at the top: a
    // route metric of 4294967295 plus an interface metric of 1 is 4294967296, not 0.
    if (best == nullptr || metric < best_metric) {
      best = on;
      best_metric = metric;
    }
  }
  return best;
}

Renewal judge_renewal(const NetworkTables& before, const NetworkTables& after, bool ipconfig_ok) {
  const Ipv4Interface* on = default_route_interface(after);
  if (on == nullptr) return Renewal::no_default_route;
  const DhcpLease* lease = lease_of(after, on->index);
  const auto addresses = dhcp_addresses(*on);
  // An alternate configuration, used when no server answered, is set by hand.
  if (lease == nullptr || !lease->dhcp_enabled || addresses.empty()) {
    return Renewal::no_dhcp_address;
  }
  // A zero exit is trusted once an address is present; the earlier snapshot is only consulted when
  // ipconfig failed or ran out of time.
  if (ipconfig_ok) return Renewal::renewed;
  const Ipv4Interface* was = interface_of(before, on->index);
  const DhcpLease* old = lease_of(before, on->index);
  // Any lookup missing from the earlier snapshot counts as a change, as does another obtained time
  // or another address list, compared element by element and so in order.
  const bool changed = was == nullptr || old == nullptr || !old->dhcp_enabled ||
                       old->obtained != lease->obtained || dhcp_addresses(*was) != addresses;
  return changed ? Renewal::renewed : Renewal::old_lease;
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
  // renewed has no error text and yields an empty view.
  return {};
}

PlatformResult<void> renew_ip(Tools& tools, const NetworkTablesFn& tables) {
  TOVRIN_TRY(before, tables());
  auto deadline = tools.deadline(base::deadlines::ipconfig, Phase::change);
  // With the change time already up, ipconfig is not started and the tables read first go unused.
  if (!deadline) return std::unexpected(PlatformError::os(std::string(kOutOfTime)));
  auto ran = tools.runner.run({tools.ipconfig, {"/renew"}, {}, *deadline});
  // ipconfig waits for every adapter's server; the main one may have renewed long before.
  const bool out_of_time = !ran && ran.error() == base::deadline_text(tools.ipconfig, *deadline);
  if (!ran && !out_of_time) return std::unexpected(PlatformError::os(ran.error()));
  TOVRIN_TRY(after, tables());
  // Only a run with a zero exit code counts as ipconfig_ok; a timeout or non-zero exit leaves the
  // decision to the lease comparison.
  auto renewal = judge_renewal(*before, *after, ran && ran->exit_code == 0);
  if (renewal == Renewal::renewed) return {};
  return std::unexpected(
      PlatformError::os(out_of_time ? ran.error() : std::string(not_renewed_text(renewal))));
}

}  // namespace tovrin::service
