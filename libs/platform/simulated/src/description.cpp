// Reading and writing the JSON description of a simulated PC. The format is documented in this
// library's README.md. Every key is checked, so a typo in a hand-written description is refused
// instead of silently giving a default.
#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "pc_state.hpp"
#include "tovrin/base/field_reader.hpp"

namespace tovrin::simulated::detail {
namespace {

using base::Json;
using base::OrderedJson;

// Collects the first error; later reads still return defaults so the code needs no early exits.
class Reader {
 public:
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  void fail(const std::string& path, const std::string& message) {
    if (!error_.empty()) return;
    error_ = path.empty() ? message : path + ": " + message;
  }

  void wrong_type(const std::string& path, const Json& found, std::string_view expected) {
    fail(path, base::invalid_type(found, expected));
  }

  // The value read, or nullopt with its fault noted under `path`.
  template <class T>
  std::optional<T> take(const std::string& path, base::FieldResult<T> read) {
    if (read) return std::move(*read);
    fail(path, read.error());
    return std::nullopt;
  }

 private:
  std::string error_;
};

std::string index_path(const std::string& path, std::size_t index) {
  return fmt::format("{}[{}]", path, index);
}

// One object of the description with its known keys.
class Obj {
 public:
  Obj(Reader& reader, const Json& json, std::string path)
      : r_(reader), json_(json), path_(std::move(path)) {}

  // Refuses anything but an object whose keys are all among `keys`.
  static std::optional<Obj> open(Reader& reader, const Json& json, const std::string& path,
                                 std::string_view what,
                                 std::initializer_list<std::string_view> keys) {
    if (!json.is_object()) {
      reader.wrong_type(path, json, what);
      return std::nullopt;
    }
    for (const auto& [key, _] : json.items()) {
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        reader.fail(path, base::unknown_field(key, "one of " + base::quoted_names(keys)));
        return std::nullopt;
      }
    }
    return Obj(reader, json, path);
  }

  const std::string& path() const { return path_; }
  Reader& reader() const { return r_; }

  std::string at(std::string_view key) const {
    return path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
  }

  const Json* get(std::string_view key) const {
    auto it = json_.find(key);
    return it == json_.end() ? nullptr : &*it;
  }

  bool has(std::string_view key) const { return get(key) != nullptr; }

  // A required key; reports it missing.
  const Json* need(std::string_view key) const {
    const Json* value = get(key);
    if (!value) r_.fail(path_, base::missing_field(key));
    return value;
  }

  bool flag(std::string_view key, bool fallback) const {
    const Json* value = get(key);
    if (!value) return fallback;
    return r_.take(at(key), base::read_bool(*value)).value_or(fallback);
  }

  std::uint64_t u64(std::string_view key, std::optional<std::uint64_t> fallback) const {
    const Json* value = fallback ? get(key) : need(key);
    if (!value) return fallback.value_or(0);
    return unsigned_value(*value, at(key), std::numeric_limits<std::uint64_t>::max());
  }

  // An optional count of days: null gives absent.
  std::optional<std::uint32_t> days(std::string_view key,
                                    std::optional<std::uint32_t> fallback) const {
    const Json* value = get(key);
    if (!value) return fallback;
    if (value->is_null()) return std::nullopt;
    return static_cast<std::uint32_t>(
        unsigned_value(*value, at(key), std::numeric_limits<std::uint32_t>::max()));
  }

  std::string text(std::string_view key) const {
    const Json* value = need(key);
    if (!value) return {};
    return r_.take(at(key), base::read_string(*value)).value_or(std::string());
  }

  std::optional<std::string> optional_text(std::string_view key) const {
    const Json* value = get(key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) {
      r_.wrong_type(at(key), *value, "a string or null");
      return std::nullopt;
    }
    return value->get<std::string>();
  }

  std::optional<Ipv4> optional_ipv4(std::string_view key) const {
    const Json* value = get(key);
    if (!value || value->is_null()) return std::nullopt;
    return ipv4(*value, at(key));
  }

  std::vector<Ipv4> ipv4_list(std::string_view key) const {
    std::vector<Ipv4> out;
    const Json* list = array(key);
    if (!list) return out;
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (auto address = ipv4((*list)[i], index_path(at(key), i))) out.push_back(*address);
    }
    return out;
  }

  std::vector<std::string> text_list(std::string_view key) const {
    std::vector<std::string> out;
    const Json* list = array(key);
    if (!list) return out;
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (auto item = r_.take(index_path(at(key), i), base::read_string((*list)[i]))) {
        out.push_back(std::move(*item));
      }
    }
    return out;
  }

  // An optional list: absent gives nullptr, anything but an array an error.
  const Json* array(std::string_view key) const {
    const Json* value = get(key);
    if (!value) return nullptr;
    return r_.take(at(key), base::read_array(*value)).value_or(nullptr);
  }

  template <class E>
  E name_of(std::string_view key, std::optional<E> fallback) const {
    const Json* value = fallback ? get(key) : need(key);
    if (!value) return fallback.value_or(E{});
    return enum_value<E>(r_, *value, at(key)).value_or(fallback.value_or(E{}));
  }

  template <class E>
  static std::optional<E> enum_value(Reader& reader, const Json& value, const std::string& path) {
    return reader.take(path, base::read_enum<E>(value, "a string"));
  }

 private:
  std::uint64_t unsigned_value(const Json& value, const std::string& path,
                               std::uint64_t max) const {
    std::uint64_t number = 0;
    if (value.is_number_unsigned()) {
      number = value.get<std::uint64_t>();
    } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
      number = static_cast<std::uint64_t>(value.get<std::int64_t>());
    } else {
      r_.wrong_type(path, value, "an unsigned integer");
      return 0;
    }
    if (number > max) {
      r_.fail(path, base::invalid_value_text(fmt::format("integer `{}`", number),
                                             fmt::format("at most {}", max)));
      return 0;
    }
    return number;
  }

  std::optional<Ipv4> ipv4(const Json& value, const std::string& path) const {
    if (!value.is_string()) {
      r_.wrong_type(path, value, "an IPv4 address");
      return std::nullopt;
    }
    auto address = base::parse_ipv4(value.get_ref<const std::string&>());
    if (!address) r_.fail(path, "invalid IPv4 address syntax");
    return address;
  }

  Reader& r_;
  const Json& json_;
  std::string path_;
};

// Calls `each` with an Obj for every element of the optional list `key`.
template <class F>
void for_each_object(const Obj& parent, std::string_view key, std::string_view what,
                     std::initializer_list<std::string_view> keys, F&& each) {
  const Json* list = parent.array(key);
  if (!list) return;
  for (std::size_t i = 0; i < list->size(); ++i) {
    auto item = Obj::open(parent.reader(), (*list)[i], index_path(parent.at(key), i), what, keys);
    if (item) each(*item);
  }
}

bool is_drive_letter(std::string_view letter) {
  return letter.size() == 2 && letter[0] >= 'A' && letter[0] <= 'Z' && letter[1] == ':';
}

void read_drives(const Obj& top, PcState& pc) {
  for_each_object(
      top, "drives", "a drive", {"letter", "total_bytes", "free_bytes", "is_system"},
      [&](const Obj& o) {
        core::Drive drive;
        drive.letter = o.text("letter");
        if (o.reader().ok() && !is_drive_letter(drive.letter)) {
          o.reader().fail(o.at("letter"),
                          fmt::format("`{}` is not a drive letter such as \"C:\"", drive.letter));
        }
        drive.total_bytes = o.u64("total_bytes", std::nullopt);
        drive.free_bytes = o.u64("free_bytes", std::nullopt);
        if (o.reader().ok() && drive.free_bytes > drive.total_bytes) {
          o.reader().fail(o.path(), "free_bytes is larger than total_bytes");
        }
        drive.is_system = o.flag("is_system", drive.letter == "C:");
        for (const auto& other : pc.drives) {
          if (other.letter == drive.letter) {
            o.reader().fail(o.path(), fmt::format("drive {} is listed twice", drive.letter));
          }
        }
        pc.drives.push_back(std::move(drive));
      });
  // Windows lists volumes by letter.
  std::sort(pc.drives.begin(), pc.drives.end(),
            [](const auto& a, const auto& b) { return a.letter < b.letter; });
}

void read_physical_disks(const Obj& top, PcState& pc) {
  for_each_object(top, "physical_disks", "a physical disk", {"name", "health"}, [&](const Obj& o) {
    core::PhysicalDisk disk;
    disk.name = o.text("name");
    disk.health = o.name_of<core::DiskHealth>("health", core::DiskHealth::healthy);
    pc.physical_disks.push_back(std::move(disk));
  });
}

void read_startup_entries(const Obj& top, PcState& pc) {
  for_each_object(top, "startup_entries", "a startup entry",
                  {"name", "publisher", "machine", "enabled"}, [&](const Obj& o) {
                    SimStartupEntry entry;
                    entry.name = o.text("name");
                    entry.publisher = o.optional_text("publisher");
                    entry.machine = o.flag("machine", false);
                    entry.enabled = o.flag("enabled", true);
                    // A Run key holds each value name once.
                    for (const auto& other : pc.startup_entries) {
                      if (other.machine == entry.machine && other.name == entry.name) {
                        o.reader().fail(o.path(),
                                        fmt::format("{} entry `{}` is listed twice",
                                                    entry.machine ? "HKLM" : "HKCU", entry.name));
                      }
                    }
                    pc.startup_entries.push_back(std::move(entry));
                  });
}

void read_update_status(const Obj& top, PcState& pc) {
  const Json* value = top.get("update_status");
  if (!value) return;
  auto o = Obj::open(top.reader(), *value, top.at("update_status"), "an update status",
                     {"days", "reboot_required"});
  if (!o) return;
  pc.update_status.days = o->days("days", 0);
  pc.update_status.reboot_required = o->flag("reboot_required", false);
}

void read_security_status(const Obj& top, PcState& pc) {
  const Json* value = top.get("security_status");
  if (!value) return;
  auto o = Obj::open(
      top.reader(), *value, top.at("security_status"), "a security status",
      {"defender_enabled", "realtime_protection", "definitions_age_days", "other_antivirus"});
  if (!o) return;
  auto& s = pc.security_status;
  s.defender_enabled = o->flag("defender_enabled", true);
  s.realtime_protection = o->flag("realtime_protection", true);
  s.definitions_age_days = o->days("definitions_age_days", 0);
  s.other_antivirus = o->text_list("other_antivirus");
}

std::optional<DhcpLease> read_lease(const Obj& adapter) {
  const Json* value = adapter.get("dhcp_lease");
  if (!value || value->is_null()) return std::nullopt;
  auto o = Obj::open(adapter.reader(), *value, adapter.at("dhcp_lease"), "a DHCP lease or null",
                     {"ip", "gateway"});
  if (!o) return std::nullopt;
  DhcpLease lease;
  if (const Json* ip = o->need("ip"); ip && ip->is_null()) {
    o->reader().wrong_type(o->at("ip"), *ip, "an IPv4 address");
  } else if (ip) {
    lease.ip = o->optional_ipv4("ip").value_or(Ipv4{});
  }
  lease.gateway = o->optional_ipv4("gateway");
  return lease;
}

void read_network(const Obj& top, PcState& pc) {
  const Json* value = top.get("network");
  if (!value) return;
  auto net = Obj::open(top.reader(), *value, top.at("network"), "a network",
                       {"adapters", "proxy_enabled", "proxy_works", "vpn", "internet_works",
                        "automatic_dns_works", "broken_dns_servers", "dns_cache_stale"});
  if (!net) return;
  auto& n = pc.network;
  for_each_object(*net, "adapters", "an adapter",
                  {"name", "wired", "disabled", "up", "radio_on", "ip", "gateway",
                   "gateway_answers", "dns_servers", "dhcp_lease"},
                  [&](const Obj& o) {
                    SimAdapter a;
                    a.name = o.text("name");
                    a.wired = o.flag("wired", true);
                    a.disabled = o.flag("disabled", false);
                    a.up = o.flag("up", true);
                    a.radio_on = o.flag("radio_on", true);
                    a.ip = o.optional_ipv4("ip");
                    a.gateway = o.optional_ipv4("gateway");
                    a.gateway_answers = o.flag("gateway_answers", true);
                    a.dns_servers = o.ipv4_list("dns_servers");
                    a.dhcp_lease = read_lease(o);
                    for (const auto& other : n.adapters) {
                      if (other.name == a.name) {
                        o.reader().fail(o.path(),
                                        fmt::format("adapter `{}` is listed twice", a.name));
                      }
                    }
                    n.adapters.push_back(std::move(a));
                  });
  n.proxy_enabled = net->flag("proxy_enabled", false);
  n.proxy_works = net->flag("proxy_works", false);
  n.vpn = net->flag("vpn", false);
  n.internet_works = net->flag("internet_works", true);
  n.automatic_dns_works = net->flag("automatic_dns_works", true);
  n.broken_dns_servers = net->ipv4_list("broken_dns_servers");
  n.dns_cache_stale = net->flag("dns_cache_stale", false);
}

void read_browser_profiles(const Obj& top, PcState& pc) {
  for_each_object(top, "browser_profiles", "a browser profile",
                  {"browser", "extensions", "search_host"}, [&](const Obj& o) {
                    core::BrowserProfile profile;
                    profile.browser = o.name_of<core::Browser>("browser", std::nullopt);
                    for_each_object(
                        o, "extensions", "an extension",
                        {"id", "name", "enabled", "from_store", "all_sites", "by_other_program"},
                        [&](const Obj& e) {
                          core::Extension ext;
                          ext.id = e.text("id");
                          ext.name = e.text("name");
                          ext.enabled = e.flag("enabled", true);
                          ext.from_store = e.flag("from_store", true);
                          ext.all_sites = e.flag("all_sites", false);
                          ext.by_other_program = e.flag("by_other_program", false);
                          profile.extensions.push_back(std::move(ext));
                        });
                    profile.search_host = o.optional_text("search_host");
                    pc.browser_profiles.push_back(std::move(profile));
                  });
}

void read_installed_browsers(const Obj& top, PcState& pc) {
  const Json* list = top.array("installed_browsers");
  if (!list) return;
  pc.installed_browsers.clear();
  for (std::size_t i = 0; i < list->size(); ++i) {
    auto browser = Obj::enum_value<core::Browser>(top.reader(), (*list)[i],
                                                  index_path(top.at("installed_browsers"), i));
    if (browser) pc.installed_browsers.push_back(*browser);
  }
}

void read_installed_apps(const Obj& top, PcState& pc) {
  for_each_object(top, "installed_apps", "an installed program", {"name", "publisher", "days_ago"},
                  [&](const Obj& o) {
                    core::InstalledApp app;
                    app.name = o.text("name");
                    app.publisher = o.optional_text("publisher");
                    app.days_ago = o.days("days_ago", std::nullopt);
                    // Windows' list shows each display name once.
                    for (const auto& other : pc.installed_apps) {
                      if (other.name == app.name) {
                        o.reader().fail(o.path(),
                                        fmt::format("program `{}` is listed twice", app.name));
                      }
                    }
                    pc.installed_apps.push_back(std::move(app));
                  });
}

void read_clean_areas(const Obj& top, PcState& pc) {
  const Json* value = top.get("clean_areas");
  if (!value) return;
  auto areas = Obj::open(top.reader(), *value, top.at("clean_areas"), "a map of areas",
                         {"user_temp", "browser_cache", "crash_dumps"});
  if (!areas) return;
  for (auto area : base::enum_values<core::CleanArea>()) {
    auto name = base::enum_name(area);
    const Json* size = areas->get(name);
    if (!size) continue;
    auto o = Obj::open(top.reader(), *size, areas->at(name), "an area size", {"bytes", "files"});
    if (!o) continue;
    auto& out = pc.clean_areas[static_cast<std::size_t>(area)];
    out.bytes = o->u64("bytes", 0);
    out.files = o->u64("files", 0);
  }
}

void read_defender_scan(const Obj& top, PcState& pc) {
  const Json* value = top.get("defender_scan");
  if (!value) return;
  auto o = Obj::open(top.reader(), *value, top.at("defender_scan"), "a Defender scan",
                     {"scanner_installed", "finds_threats"});
  if (!o) return;
  pc.defender_scanner_installed = o->flag("scanner_installed", true);
  pc.defender_scan_finds_threats = o->flag("finds_threats", false);
}

OrderedJson optional_json(const std::optional<std::string>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}
OrderedJson optional_json(const std::optional<std::uint32_t>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}
OrderedJson optional_json(const std::optional<Ipv4>& value) {
  return value ? OrderedJson(base::format_ipv4(*value)) : OrderedJson(nullptr);
}
OrderedJson ipv4_list_json(const std::vector<Ipv4>& list) {
  auto out = OrderedJson::array();
  for (const auto& address : list) out.push_back(base::format_ipv4(address));
  return out;
}

}  // namespace

[[nodiscard]] std::expected<PcState, std::string> read_description(std::string_view text) {
  auto json = base::parse_json_strict(text);
  if (!json) return std::unexpected(json.error().text);
  Reader reader;
  auto top =
      Obj::open(reader, *json, "", "a map (the PC's description)",
                {"drives", "physical_disks", "startup_entries", "update_status", "security_status",
                 "uptime_secs", "network", "browser_profiles", "installed_browsers",
                 "installed_apps", "clean_areas", "local_app_data_known",
                 "helper_service_installed", "restore_points_supported", "defender_scan"});
  if (!top) return std::unexpected(reader.error());
  PcState pc;
  read_drives(*top, pc);
  read_physical_disks(*top, pc);
  read_startup_entries(*top, pc);
  read_update_status(*top, pc);
  read_security_status(*top, pc);
  pc.uptime_secs = top->u64("uptime_secs", pc.uptime_secs);
  read_network(*top, pc);
  read_browser_profiles(*top, pc);
  read_installed_browsers(*top, pc);
  read_installed_apps(*top, pc);
  read_clean_areas(*top, pc);
  pc.local_app_data_known = top->flag("local_app_data_known", true);
  pc.helper_service_installed = top->flag("helper_service_installed", true);
  pc.restore_points_supported = top->flag("restore_points_supported", true);
  read_defender_scan(*top, pc);
  if (!reader.ok()) return std::unexpected(reader.error());
  return pc;
}

OrderedJson write_description(const PcState& pc) {
  OrderedJson out = OrderedJson::object();

  auto drives = OrderedJson::array();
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
  for (auto area : base::enum_values<core::CleanArea>()) {
    const auto& size = pc.clean_areas[static_cast<std::size_t>(area)];
    areas[std::string(base::enum_name(area))] = {{"bytes", size.bytes}, {"files", size.files}};
  }
  out["clean_areas"] = std::move(areas);

  out["local_app_data_known"] = pc.local_app_data_known;
  out["helper_service_installed"] = pc.helper_service_installed;
  out["restore_points_supported"] = pc.restore_points_supported;
  out["defender_scan"] = {{"scanner_installed", pc.defender_scanner_installed},
                          {"finds_threats", pc.defender_scan_finds_threats}};
  return out;
}

}  // namespace tovrin::simulated::detail
