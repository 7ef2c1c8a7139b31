#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/base/ipv4.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/core/platform.hpp"

// The simulated PC's state, as its description holds it. The platform operations derive their
// records from it (ids, `usable`, the drive order) and change it.
namespace tovrin::simulated::detail {

struct SimStartupEntry {
  std::string name;
  std::optional<std::string> publisher;
  bool machine = false;
  bool enabled = true;
  friend bool operator==(const SimStartupEntry&, const SimStartupEntry&) = default;
};

// The address and gateway that renewing the IP address gives an adapter.
struct DhcpLease {
  base::Ipv4 ip;
  std::optional<base::Ipv4> gateway;
  friend bool operator==(const DhcpLease&, const DhcpLease&) = default;
};

struct SimAdapter {
  std::string name;
  bool wired = true;
  bool disabled = false;
  // The adapter has a link (cable plugged in, joined to a Wi-Fi network). A disabled adapter
  // keeps this for when it is enabled again but is never reported up.
  bool up = true;
  // Wireless adapters only: the Wi-Fi radio is switched on.
  bool radio_on = true;
  std::optional<base::Ipv4> ip;
  std::optional<base::Ipv4> gateway;
  bool gateway_answers = true;
  // Static DNS servers; empty means automatic (from DHCP).
  std::vector<base::Ipv4> dns_servers;
  std::optional<DhcpLease> dhcp_lease;
  friend bool operator==(const SimAdapter&, const SimAdapter&) = default;
};

struct SimNetwork {
  std::vector<SimAdapter> adapters;
  bool proxy_enabled = false;
  // The proxy that the setting points to passes traffic; a dead one blocks every connection.
  bool proxy_works = false;
  bool vpn = false;
  // The line beyond the router carries traffic.
  bool internet_works = true;
  // The DNS servers that DHCP hands out answer.
  bool automatic_dns_works = true;
  // Static DNS servers that do not answer.
  std::vector<base::Ipv4> broken_dns_servers;
  // The DNS client cache holds bad answers until it is flushed.
  bool dns_cache_stale = false;
  friend bool operator==(const SimNetwork&, const SimNetwork&) = default;
};

struct PcState {
  std::vector<core::Drive> drives;  // kept in letter order
  std::vector<core::PhysicalDisk> physical_disks;
  std::vector<SimStartupEntry> startup_entries;
  core::UpdateStatus update_status{0, false};
  core::SecurityStatus security_status{true, true, 0, {}};
  std::uint64_t uptime_secs = 3600;
  SimNetwork network;
  std::vector<core::BrowserProfile> browser_profiles;
  std::vector<core::Browser> installed_browsers{core::Browser::chrome, core::Browser::edge};
  std::vector<core::InstalledApp> installed_apps;
  std::array<core::AreaSize, base::enum_count<core::CleanArea>()> clean_areas{};  // by CleanArea
  bool local_app_data_known = true;
  bool helper_service_installed = true;
  bool restore_points_supported = true;
  bool defender_scanner_installed = true;
  bool defender_scan_finds_threats = false;
  friend bool operator==(const PcState&, const PcState&) = default;
};

// Reads a description; the error names the offending place ("network.adapters[0].ip: ...").
[[nodiscard]] std::expected<PcState, std::string> read_description(std::string_view text);

// The description of a state, every field written, in the order read_description documents.
base::OrderedJson write_description(const PcState& state);

// Reachability, derived from the network model.
bool ping_answers(const SimNetwork& network, const base::Ipv4& address);
bool names_resolve(const SimNetwork& network, std::string_view host, bool via_public);
bool tcp_connects(const SimNetwork& network, std::string_view host, std::uint16_t port);

// What network_status reports for one adapter of the network.
core::Adapter report_adapter(const SimNetwork& network, const SimAdapter& adapter);

}  // namespace tovrin::simulated::detail
