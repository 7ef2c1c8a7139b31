// What the simulated network lets through. Each fault in the description breaks one layer, so
// the fix for that layer mends it: enabling an adapter, renewing the address, flushing the DNS
// cache, switching to public DNS servers or clearing a dead proxy.
#include <algorithm>

#include "pc_state.hpp"

namespace tovrin::simulated::detail {
namespace {

// The Wi-Fi radio is one switch for the whole PC: it counts as off only when some wireless
// interface reports a radio and none of them has it on. A disabled adapter reports nothing.
bool radio_off(const SimNetwork& n) {
  bool reported = false;
  for (const auto& a : n.adapters) {
    if (a.wired || a.disabled) continue;
    if (a.radio_on) return false;
    reported = true;
  }
  return reported;
}

bool usable(const SimNetwork& n, const SimAdapter& a) {
  return !a.disabled && (a.wired || !radio_off(n));
}

bool carries_traffic(const SimNetwork& n, const SimAdapter& a) {
  return usable(n, a) && a.up;
}

// Not unset, loopback or self-assigned (169.254.x.x).
bool real_address(const std::optional<base::Ipv4>& ip) {
  if (!ip) return false;
  const auto& o = ip->octets;
  if (o == std::array<std::uint8_t, 4>{0, 0, 0, 0}) return false;
  if (o[0] == 127) return false;
  return !(o[0] == 169 && o[1] == 254);
}

// The adapter that the default route goes through: the first that carries traffic and has a
// real address and a gateway.
const SimAdapter* route(const SimNetwork& n) {
  for (const auto& a : n.adapters) {
    if (carries_traffic(n, a) && real_address(a.ip) && a.gateway) return &a;
  }
  return nullptr;
}

// A router that ignores pings still forwards traffic, as most home routers can be set to.
bool reaches_internet(const SimNetwork& n) {
  return route(n) && n.internet_works;
}

bool dns_servers_answer(const SimNetwork& n, const SimAdapter& a) {
  if (a.dns_servers.empty()) return n.automatic_dns_works;
  return std::any_of(a.dns_servers.begin(), a.dns_servers.end(), [&](const base::Ipv4& server) {
    return std::find(n.broken_dns_servers.begin(), n.broken_dns_servers.end(), server) ==
           n.broken_dns_servers.end();
  });
}

}  // namespace

bool ping_answers(const SimNetwork& n, const base::Ipv4& address) {
  for (const auto& a : n.adapters) {
    if (!carries_traffic(n, a) || !real_address(a.ip)) continue;
    if (a.ip == address) return true;
    if (a.gateway == address) return a.gateway_answers;
  }
  return reaches_internet(n);
}

bool names_resolve(const SimNetwork& n, std::string_view host, bool via_public) {
  if (host.empty() || !reaches_internet(n)) return false;
  // A direct query to a public resolver bypasses the cache and the configured servers.
  if (via_public) return true;
  return !n.dns_cache_stale && dns_servers_answer(n, *route(n));
}

bool tcp_connects(const SimNetwork& n, std::string_view host, std::uint16_t port) {
  if (port == 0 || !names_resolve(n, host, false)) return false;
  return !n.proxy_enabled || n.proxy_works;
}

core::Adapter report_adapter(const SimNetwork& n, const SimAdapter& a) {
  core::Adapter out;
  out.wired = a.wired;
  out.usable = usable(n, a);
  out.disabled = a.disabled;
  // A link needs the adapter on and, for Wi-Fi, the radio.
  out.up = a.up && usable(n, a);
  out.name = a.name;
  out.dns_servers = a.dns_servers;
  // A disabled adapter has no IP configuration.
  if (!a.disabled) {
    out.ip = a.ip;
    out.gateway = a.gateway;
  }
  return out;
}

}  // namespace tovrin::simulated::detail
