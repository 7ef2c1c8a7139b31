// Writing the JSON description of a simulated PC, every field present, in the order the
// library's README.md documents.
#include "pc_state.hpp"

namespace tovrin::simulated::detail {
namespace {

using base::OrderedJson;

// An empty optional becomes JSON null, which the reader takes back as nothing. Writing null
// matters more than leaving the key out: for update days and definitions age, an absent key would
// read back as 0, not as "not known".
OrderedJson optional_json(const std::optional<std::string>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}
OrderedJson optional_json(const std::optional<std::uint32_t>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}
OrderedJson optional_json(const std::optional<Ipv4>& value) {
  // Addresses are written as text by base::format_ipv4, the string form that read_ipv4 parses.
  return value ? OrderedJson(base::format_ipv4(*value)) : OrderedJson(nullptr);
}
// An empty list gives an empty array, so the key is still written.
OrderedJson ipv4_list_json(const std::vector<Ipv4>& list) {
  auto out = OrderedJson::array();
  for (const auto& address : list) out.push_back(base::format_ipv4(address));
  return out;
}

}  // namespace

// Builds the description section by section. `out` is an ordered object, so keys appear in the
// order they are assigned here. Every section is written even when it holds only defaults, and
// each key written is one that the reader's key lists accept.
OrderedJson write_description(const PcState& pc) {
  OrderedJson out = OrderedJson::object();

  auto drives = OrderedJson::array();
  // is_system is always written, so a system drive other than C: keeps its flag instead of falling
  // back to the reader's letter-based default.
  for (const auto& d : pc.drives) {
    drives.push_back({{"letter", d.letter},
                      {"total_bytes", d.total_bytes},
                      {"free_bytes", d.free_bytes},
                      {"is_system", d.is_system}});
  }
  out["drives"] = std::move(drives);

  auto disks = OrderedJson::array();
  for (const auto& d : pc.physical_disks) {
    disks.push_back({{"name", d.name}, {"health", base::enum_name(d.health)}});
  }
  out["physical_disks"] = std::move(disks);

  auto startup = OrderedJson::array();
  for (const auto& e : pc.startup_entries) {
    startup.push_back({{"name", e.name},
                       {"publisher", optional_json(e.publisher)},
                       {"machine", e.machine},
                       {"enabled", e.enabled}});
  }
  out["startup_entries"] = std::move(startup);

  out["update_status"] = {{"days", optional_json(pc.update_status.days)},
                          {"reboot_required", pc.update_status.reboot_required}};

  const auto& s = pc.security_status;
  out["security_status"] = {{"defender_enabled", s.defender_enabled},
                            {"realtime_protection", s.realtime_protection},
                            {"definitions_age_days", optional_json(s.definitions_age_days)},
                            {"other_antivirus", s.other_antivirus}};
  out["uptime_secs"] = pc.uptime_secs;

  const auto& n = pc.network;
  auto adapters = OrderedJson::array();
  for (const auto& a : n.adapters) {
    // No lease is written as null, which read_lease reads back as no lease.
    OrderedJson lease(nullptr);
    if (a.dhcp_lease) {
      lease = {{"ip", base::format_ipv4(a.dhcp_lease->ip)},
               {"gateway", optional_json(a.dhcp_lease->gateway)}};
    }
    adapters.push_back({{"name", a.name},
                        {"wired", a.wired},
                        {"disabled", a.disabled},
                        {"up", a.up},
                        {"radio_on", a.radio_on},
                        {"ip", optional_json(a.ip)},
                        {"gateway", optional_json(a.gateway)},
                        {"gateway_answers", a.gateway_answers},
                        {"dns_servers", ipv4_list_json(a.dns_servers)},
                        {"dhcp_lease", std::move(lease)}});
  }
  out["network"] = {{"adapters", std::move(adapters)},
                    {"proxy_enabled", n.proxy_enabled},
                    {"proxy_works", n.proxy_works},
                    {"vpn", n.vpn},
                    {"internet_works", n.internet_works},
                    {"automatic_dns_works", n.automatic_dns_works},
                    {"broken_dns_servers", ipv4_list_json(n.broken_dns_servers)},
                    {"dns_cache_stale", n.dns_cache_stale}};

  auto profiles = OrderedJson::array();
  for (const auto& p : pc.browser_profiles) {
    auto extensions = OrderedJson::array();
    for (const auto& e : p.extensions) {
      extensions.push_back({{"id", e.id},
                            {"name", e.name},
                            {"enabled", e.enabled},
                            {"from_store", e.from_store},
                            {"all_sites", e.all_sites},
                            {"by_other_program", e.by_other_program}});
    }
    // Browsers, like disk health, are written by enum name, the form read_name reads.
    profiles.push_back({{"browser", base::enum_name(p.browser)},
                        {"extensions", std::move(extensions)},
                        {"search_host", optional_json(p.search_host)}});
  }
  out["browser_profiles"] = std::move(profiles);

  auto browsers = OrderedJson::array();
  for (auto b : pc.installed_browsers) browsers.push_back(base::enum_name(b));
  out["installed_browsers"] = std::move(browsers);

  auto apps = OrderedJson::array();
  for (const auto& a : pc.installed_apps) {
    apps.push_back({{"name", a.name},
                    {"publisher", optional_json(a.publisher)},
                    {"days_ago", optional_json(a.days_ago)}});
  }
  out["installed_apps"] = std::move(apps);

  OrderedJson areas = OrderedJson::object();
  // Every area is written, in enum order and keyed by its enum name, even when both of its counts
  // are zero.
  for (auto area : base::enum_values<core::CleanArea>()) {
    const auto& size = pc.clean_areas[static_cast<std::size_t>(area)];
    areas[std::string(base::enum_name(area))] = {{"bytes", size.bytes}, {"files", size.files}};
  }
  out["clean_areas"] = std::move(areas);

  out["local_app_data_known"] = pc.local_app_data_known;
  out["helper_service_installed"] = pc.helper_service_installed;
  out["restore_points_supported"] = pc.restore_points_supported;
  // The two scan flags are plain fields of PcState and are grouped here under one object, in the
  // shape read_defender_scan expects.
  out["defender_scan"] = {{"scanner_installed", pc.defender_scanner_installed},
                          {"finds_threats", pc.defender_scan_finds_threats}};
  return out;
}

}  // namespace tovrin::simulated::detail
