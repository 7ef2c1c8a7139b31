#pragma once

// Renewing the IP address: ipconfig /renew, and whether the lease of the adapter that carries the
// internet's traffic was renewed, judged by the system's tables apart from the calls that read
// them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "tools.hpp"
#include "tovrin/base/ipv4.hpp"

namespace tovrin::service {

// One IPv4 address of an interface, and whether a DHCP server gave it (its prefix origin).
struct Ipv4Unicast {
  base::Ipv4 address;
  bool from_dhcp = false;
};

// One interface as GetAdaptersAddresses shows it.
struct Ipv4Interface {
  std::uint32_t index = 0;   // the IPv4 interface index, as the other tables name it
  bool connected = false;    // operational status up
  std::uint32_t metric = 0;  // the interface's IPv4 metric
  std::vector<Ipv4Unicast> addresses;
};

// An interface's DHCP lease as GetAdaptersInfo shows it.
struct DhcpLease {
  std::uint32_t index = 0;
  bool dhcp_enabled = false;
  // When the current lease was obtained: Unix seconds, whole (the system keeps no finer time).
  std::int64_t obtained = 0;
};

// One row of the IPv4 routing table.
struct Ipv4Route {
  std::uint8_t prefix_length = 32;  // 0: a default route
  std::uint32_t index = 0;          // its interface
  std::uint32_t metric = 0;         // the route's own metric
};

struct NetworkTables {
  std::vector<Ipv4Interface> interfaces;
  std::vector<DhcpLease> leases;
  std::vector<Ipv4Route> routes;
};
using NetworkTablesFn = std::function<PlatformResult<NetworkTables>()>;

// The interface Windows sends internet traffic through: of the default routes on connected
// interfaces, the one whose route metric plus interface metric is lowest (the first of equals).
// None when no connected interface has a default route.
const Ipv4Interface* default_route_interface(const NetworkTables& tables);

enum class Renewal { renewed, no_default_route, no_dhcp_address, old_lease };

// Whether the interface that carries the default route holds a usable IPv4 address (neither
// 0.0.0.0 nor a self-assigned 169.254.x.x one) from DHCP, under a lease that changed during the
// request: obtained at another time, or with another address, than in `before`, the tables read
// before it. Under any lease when ipconfig /renew said it renewed every adapter (`ipconfig_ok`).
// Windows keeps an old lease's address after a renewal that failed, until it expires: that
// address alone is no renewal. The lease is compared with itself, not with the clock, which time
// sync may set back or forward while a lease stands.
Renewal judge_renewal(const NetworkTables& before, const NetworkTables& after, bool ipconfig_ok);

// The error text of a renewal that did not happen.
std::string_view not_renewed_text(Renewal renewal);

// Reads the tables, runs ipconfig /renew, then judges by the tables read again afterwards, not by
// what ipconfig printed (in the PC's language); its non-zero exit code (which a secondary adapter
// without a server gives) leaves the lease to decide. The tables are read again even when
// ipconfig runs past its deadline, as it does while a secondary adapter waits for a server that
// never answers.
[[nodiscard]] PlatformResult<void> renew_ip(Tools& tools, const NetworkTablesFn& tables);

}  // namespace tovrin::service
