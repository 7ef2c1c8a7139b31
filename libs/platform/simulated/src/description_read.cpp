// Reading the JSON description of a simulated PC. The format is documented in this library's
// README.md. Every key is checked, so a typo in a hand-written description is refused instead of
// silently giving a default; a fault names its place ("network.adapters[0].ip: ...").
#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "pc_state.hpp"
#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::simulated::detail {
namespace {

using base::FieldReader;
using base::FieldResult;
using base::Json;

using Keys = std::initializer_list<std::string_view>;

// --- Values -------------------------------------------------------------------------------

FieldResult<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max) {
  // Takes a whole number that is not negative, whether the JSON value holds it as unsigned or as
  // signed, and refuses anything above `max`. Negative integers, floats, strings and null all get
  // the type fault naming "an unsigned integer". For example, with `max` set to the largest uint32
  // value, 5000000000 passes the type checks and is then refused as "integer `5000000000`" against
  // "at most 4294967295".
  std::uint64_t number = 0;
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    // The sign is tested before this cast, so the cast never turns a negative number into a huge
    // unsigned one.
    number = static_cast<std::uint64_t>(value.get<std::int64_t>());
  } else {
    return std::unexpected(base::invalid_type(value, "an unsigned integer"));
  }
  // The fault quotes both the number and the limit, so the description's author sees by how much
  // the value overshoots.
  if (number > max) {
    return std::unexpected(base::invalid_value_text(fmt::format("integer `{}`", number),
                                                    fmt::format("at most {}", max)));
  }
  return number;
}

// The range check can never fail here, since every uint64 is at most the uint64 maximum, so only
// read_unsigned's type checks apply.
FieldResult<std::uint64_t> read_u64(const Json& value) {
  return read_unsigned(value, std::numeric_limits<std::uint64_t>::max());
}

// A count of days; null is a value here, meaning "not known".
FieldResult<std::optional<std::uint32_t>> read_days(const Json& value) {
  if (value.is_null()) return std::nullopt;
  // Capping at the uint32 maximum is what makes the narrowing cast below lossless: a larger count
  // is a fault, never a wrapped value.
  TOVRIN_TRY(days, read_unsigned(value, std::numeric_limits<std::uint32_t>::max()));
  return static_cast<std::uint32_t>(*days);
}

// Null gives nothing, a string gives its text and any other type is refused. An empty string is
// kept as a present value, distinct from null.
FieldResult<std::optional<std::string>> read_text_or_null(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) return std::unexpected(base::invalid_type(value, "a string or null"));
  return value.get<std::string>();
}

FieldResult<Ipv4> read_ipv4(const Json& value) {
  // Only the string form is accepted. The syntax fault carries no place, and list_of adds the
  // item's path in front of it.
  if (!value.is_string()) return std::unexpected(base::invalid_type(value, "an IPv4 address"));
  auto address = base::parse_ipv4(value.get_ref<const std::string&>());
  if (!address) return std::unexpected("invalid IPv4 address syntax");
  return *address;
}

FieldResult<std::optional<Ipv4>> read_ipv4_or_null(const Json& value) {
  // Null is tested first, so it never reaches read_ipv4's string check; any other value must be a
  // valid address.
  if (value.is_null()) return std::nullopt;
  return read_ipv4(value);
}

// --- Fields -------------------------------------------------------------------------------

template <class T>
[[nodiscard]] FieldResult<T> with_default(const FieldReader& fields, std::string_view key,
                                          FieldResult<T> (*read)(const Json&), T fallback) {
  // `value` holds nothing when the key is absent, and then `fallback` is returned. A fault from
  // `fields.optional` returns through TOVRIN_TRY instead of falling back.
  TOVRIN_TRY(value, fields.optional(key, read));
  return value->value_or(std::move(fallback));
}

[[nodiscard]] FieldResult<bool> flag(const FieldReader& fields, std::string_view key,
                                     bool fallback) {
  // Each caller picks the default, so an absent key can mean true (as for `enabled`) or false (as
  // for `disabled`).
  return with_default<bool>(fields, key, base::read_bool, fallback);
}

// An optional value that may also be given as null; absent gives `fallback`, null nothing.
template <class T>
[[nodiscard]] FieldResult<std::optional<T>> nullable(
    const FieldReader& fields, std::string_view key,
    FieldResult<std::optional<T>> (*read)(const Json&), std::optional<T> fallback = {}) {
  // There are two layers of optional here: the outer one says whether the key is present, the
  // inner one is what `read` made of it. Absent returns `fallback`, null makes `read` return
  // nothing, which is passed on, and any other value is passed on as read. With `fallback` 0, as
  // for update days, absent gives 0 while null gives nothing, meaning not known.
  TOVRIN_TRY(value, fields.optional(key, read));
  return value->has_value() ? std::move(**value) : fallback;
}

// Calls `each(item, path)` for every item of the optional list `key`.
template <class Each>
[[nodiscard]] FieldResult<void> each_item(const FieldReader& fields, std::string_view key,
                                          Each&& each) {
  // An absent list calls nothing, and a present value that is not an array is refused by
  // read_array. Items are visited in order and the first fault ends the walk, so later items go
  // unchecked. The path handed on is the list's path plus the index, as in "network.adapters[0]".
  TOVRIN_TRY(list, fields.optional(key, base::read_array));
  if (!*list) return {};
  for (std::size_t i = 0; i < (**list)->size(); ++i) {
    TOVRIN_TRY_VOID(each((***list)[i], fmt::format("{}[{}]", fields.path_of(key), i)));
  }
  return {};
}

// The optional list `key`, every item read by `read`.
template <class T>
[[nodiscard]] FieldResult<std::vector<T>> list_of(const FieldReader& fields, std::string_view key,
                                                  FieldResult<T> (*read)(const Json&)) {
  // Item faults get the item's path in front here, because the value readers know no place. An
  // absent list gives an empty vector, which overwrites whatever the target held;
  // read_installed_browsers tests for the key first for that reason.
  std::vector<T> out;
  TOVRIN_TRY_VOID(each_item(fields, key, [&](const Json& item, const std::string& path) {
    auto value = read(item);
    if (!value) return FieldResult<void>(std::unexpect, path + ": " + value.error());
    out.push_back(std::move(*value));
    return FieldResult<void>();
  }));
  return out;
}

[[nodiscard]] FieldResult<FieldReader> open_object(const Json& value, std::string path,
                                                   std::string_view what, Keys keys) {
  // open_at builds the reader for `value` at `path`, with `what` naming what was expected in its
  // faults. refuse_unknown then rejects any key outside `keys`, which is where a misspelt key is
  // caught instead of silently defaulting.
  TOVRIN_TRY(fields, FieldReader::open_at(value, std::move(path), what));
  TOVRIN_TRY_VOID(fields->refuse_unknown(keys));
  return std::move(*fields);
}

// The reader of the optional object `key`; nothing when it is absent.
[[nodiscard]] FieldResult<std::optional<FieldReader>> member_object(const FieldReader& fields,
                                                                    std::string_view key,
                                                                    std::string_view what,
                                                                    Keys keys) {
  // Only a missing key gives nothing, so callers leave their part of the state at its defaults. A
  // present value must pass open_object.
  const Json* value = fields.find(key);
  if (!value) return std::nullopt;
  return open_object(*value, fields.path_of(key), what, keys);
}

// Calls `each` with a reader for every object of the optional list `key`.
template <class Each>
[[nodiscard]] FieldResult<void> each_object(const FieldReader& fields, std::string_view key,
                                            std::string_view what, Keys keys, Each&& each) {
  // Each item is opened with its own path and key list before `each` sees it, so `each` only ever
  // reads keys that were accepted.
  return each_item(fields, key, [&](const Json& item, std::string path) -> FieldResult<void> {
    TOVRIN_TRY(object, open_object(item, std::move(path), what, keys));
    return each(*object);
  });
}

// This is a function template rather than a lambda, so `read_name<E>` can be passed as the plain
// function pointer that with_default and list_of take.
template <class E>
FieldResult<E> read_name(const Json& value) {
  return base::read_enum<E>(value, "a string");
}

// --- Records ------------------------------------------------------------------------------

bool is_drive_letter(std::string_view letter) {
  // The letter must be exactly two characters, an uppercase letter and then a colon: "C:" passes,
  // while "c:", "C" and "C:\" do not.
  return letter.size() == 2 && letter[0] >= 'A' && letter[0] <= 'Z' && letter[1] == ':';
}

// Drives are checked one at a time and sorted by letter once all are read. The repeat check does
// not depend on order, so any input order gives the same sorted list. If any drive is faulty, the
// function returns before the sort.
[[nodiscard]] FieldResult<void> read_drives(const FieldReader& top, PcState& pc) {
  TOVRIN_TRY_VOID(each_object(
      top, "drives", "a drive", {"letter", "total_bytes", "free_bytes", "is_system"},
      [&](const FieldReader& o) -> FieldResult<void> {
        core::Drive drive;
        TOVRIN_TRY(letter, o.required("letter", base::read_string));
        drive.letter = std::move(*letter);
        // The letter is checked before the sizes are read, so a bad letter is reported on its own
        // field even when the sizes are faulty too.
        if (!is_drive_letter(drive.letter)) {
          return std::unexpected(o.field_fault(
              "letter", fmt::format("`{}` is not a drive letter such as \"C:\"", drive.letter)));
        }
        TOVRIN_TRY(total, o.required("total_bytes", read_u64));
        TOVRIN_TRY(free, o.required("free_bytes", read_u64));
        drive.total_bytes = *total;
        drive.free_bytes = *free;
        // Equal values pass, which describes a completely empty drive. Only free space above the
        // total is refused, as a fault on the drive as a whole.
        if (drive.free_bytes > drive.total_bytes) {
          return std::unexpected(o.fault("free_bytes is larger than total_bytes"));
        }
        // Only C: defaults to being the system drive. {"letter": "D:"} with no is_system reads as
        // false, while "C:" reads as true.
        TOVRIN_TRY(is_system, flag(o, "is_system", drive.letter == "C:"));
        drive.is_system = *is_system;
        // Each drive is compared with the ones already kept, so of two "D:" entries it is the
        // second that is refused.
        for (const auto& other : pc.drives) {
          if (other.letter == drive.letter) {
            return std::unexpected(o.fault(fmt::format("drive {} is listed twice", drive.letter)));
          }
        }
        pc.drives.push_back(std::move(drive));
        return {};
      }));
  // Windows lists volumes by letter.
  std::sort(pc.drives.begin(), pc.drives.end(),
            [](const auto& a, const auto& b) { return a.letter < b.letter; });
  return {};
}

[[nodiscard]] FieldResult<void> read_physical_disks(const FieldReader& top, PcState& pc) {
  return each_object(top, "physical_disks", "a physical disk", {"name", "health"},
                     [&](const FieldReader& o) -> FieldResult<void> {
                       core::PhysicalDisk disk;
                       TOVRIN_TRY(name, o.required("name", base::read_string));
                       // Health is given by name and defaults to healthy when absent.
                       TOVRIN_TRY(health, with_default(o, "health", read_name<core::DiskHealth>,
                                                       core::DiskHealth::healthy));
                       disk.name = std::move(*name);
                       disk.health = *health;
                       pc.physical_disks.push_back(std::move(disk));
                       return {};
                     });
}

[[nodiscard]] FieldResult<void> read_startup_entries(const FieldReader& top, PcState& pc) {
  return each_object(
      top, "startup_entries", "a startup entry", {"name", "publisher", "machine", "enabled"},
      [&](const FieldReader& o) -> FieldResult<void> {
        SimStartupEntry entry;
        TOVRIN_TRY(name, o.required("name", base::read_string));
        // nullable is called without a fallback, so an absent publisher and a null publisher both
        // give no publisher.
        TOVRIN_TRY(publisher, nullable(o, "publisher", read_text_or_null));
        TOVRIN_TRY(machine, flag(o, "machine", false));
        TOVRIN_TRY(enabled, flag(o, "enabled", true));
        entry.name = std::move(*name);
        entry.publisher = std::move(*publisher);
        entry.machine = *machine;
        entry.enabled = *enabled;
        // A Run key holds each value name once.
        for (const auto& other : pc.startup_entries) {
          // A repeat means the same hive and the same name. "Foo" once with machine true and once
          // with machine false is accepted, but twice with the same machine value is refused.
          if (other.machine == entry.machine && other.name == entry.name) {
            return std::unexpected(o.fault(fmt::format(
                "{} entry `{}` is listed twice", entry.machine ? "HKLM" : "HKCU", entry.name)));
          }
        }
        pc.startup_entries.push_back(std::move(entry));
        return {};
      });
}

// An absent object leaves pc.update_status as PcState made it. Inside a given object, absent days
// means 0 and null days means not known.
[[nodiscard]] FieldResult<void> read_update_status(const FieldReader& top, PcState& pc) {
  TOVRIN_TRY(o,
             member_object(top, "update_status", "an update status", {"days", "reboot_required"}));
  if (!*o) return {};
  TOVRIN_TRY(days, nullable(**o, "days", read_days, std::optional<std::uint32_t>(0)));
  TOVRIN_TRY(reboot, flag(**o, "reboot_required", false));
  pc.update_status.days = *days;
  pc.update_status.reboot_required = *reboot;
  return {};
}

// As with update status, these fallbacks apply only when the object is given; otherwise
// pc.security_status is left untouched. Inside it, an absent other_antivirus list gives an empty
// list.
[[nodiscard]] FieldResult<void> read_security_status(const FieldReader& top, PcState& pc) {
  TOVRIN_TRY(o, member_object(top, "security_status", "a security status",
                              {"defender_enabled", "realtime_protection", "definitions_age_days",
                               "other_antivirus"}));
  if (!*o) return {};
  auto& s = pc.security_status;
  TOVRIN_TRY(defender, flag(**o, "defender_enabled", true));
  TOVRIN_TRY(realtime, flag(**o, "realtime_protection", true));
  TOVRIN_TRY(age,
             nullable(**o, "definitions_age_days", read_days, std::optional<std::uint32_t>(0)));
  TOVRIN_TRY(others, list_of(**o, "other_antivirus", base::read_string));
  s.defender_enabled = *defender;
  s.realtime_protection = *realtime;
  s.definitions_age_days = *age;
  s.other_antivirus = std::move(*others);
  return {};
}

[[nodiscard]] FieldResult<std::optional<DhcpLease>> read_lease(const FieldReader& adapter) {
  // A missing key and null both mean no lease. Only an object is opened, and it must carry an ip,
  // while its gateway may be absent or null.
  const Json* value = adapter.find("dhcp_lease");
  if (!value || value->is_null()) return std::nullopt;
  TOVRIN_TRY(o, open_object(*value, adapter.path_of("dhcp_lease"), "a DHCP lease or null",
                            {"ip", "gateway"}));
  DhcpLease lease;
  TOVRIN_TRY(ip, o->required("ip", read_ipv4));
  TOVRIN_TRY(gateway, nullable(*o, "gateway", read_ipv4_or_null));
  lease.ip = *ip;
  lease.gateway = *gateway;
  return lease;
}

// Every field is read before anything is stored, and the adapter joins the list only after its
// name is found unused, so a faulty adapter adds nothing. A repeated name is caught only after the
// rest of that adapter has read cleanly, so a field fault in the repeat is what gets reported.
[[nodiscard]] FieldResult<void> read_adapter(const FieldReader& o, SimNetwork& n) {
  SimAdapter a;
  TOVRIN_TRY(name, o.required("name", base::read_string));
  a.name = std::move(*name);
  TOVRIN_TRY(wired, flag(o, "wired", true));
  TOVRIN_TRY(disabled, flag(o, "disabled", false));
  TOVRIN_TRY(up, flag(o, "up", true));
  TOVRIN_TRY(radio_on, flag(o, "radio_on", true));
  TOVRIN_TRY(ip, nullable(o, "ip", read_ipv4_or_null));
  TOVRIN_TRY(gateway, nullable(o, "gateway", read_ipv4_or_null));
  TOVRIN_TRY(gateway_answers, flag(o, "gateway_answers", true));
  TOVRIN_TRY(dns_servers, list_of(o, "dns_servers", read_ipv4));
  TOVRIN_TRY(lease, read_lease(o));
  a.wired = *wired;
  a.disabled = *disabled;
  a.up = *up;
  a.radio_on = *radio_on;
  a.ip = *ip;
  a.gateway = *gateway;
  a.gateway_answers = *gateway_answers;
  a.dns_servers = std::move(*dns_servers);
  a.dhcp_lease = *lease;
  for (const auto& other : n.adapters) {
    if (other.name == a.name) {
      return std::unexpected(o.fault(fmt::format("adapter `{}` is listed twice", a.name)));
    }
  }
  n.adapters.push_back(std::move(a));
  return {};
}

[[nodiscard]] FieldResult<void> read_network(const FieldReader& top, PcState& pc) {
  TOVRIN_TRY(net,
             member_object(top, "network", "a network",
                           {"adapters", "proxy_enabled", "proxy_works", "vpn", "internet_works",
                            "automatic_dns_works", "broken_dns_servers", "dns_cache_stale"}));
  if (!*net) return {};
  const FieldReader& o = **net;
  auto& n = pc.network;
  // Adapters are pushed straight into pc.network as they are read. That is how read_adapter's
  // repeat check sees every adapter listed before the current one.
  TOVRIN_TRY_VOID(
      each_object(o, "adapters", "an adapter",
                  {"name", "wired", "disabled", "up", "radio_on", "ip", "gateway",
                   "gateway_answers", "dns_servers", "dhcp_lease"},
                  [&](const FieldReader& adapter) { return read_adapter(adapter, n); }));
  TOVRIN_TRY(proxy_enabled, flag(o, "proxy_enabled", false));
  TOVRIN_TRY(proxy_works, flag(o, "proxy_works", false));
  TOVRIN_TRY(vpn, flag(o, "vpn", false));
  TOVRIN_TRY(internet_works, flag(o, "internet_works", true));
  TOVRIN_TRY(automatic_dns_works, flag(o, "automatic_dns_works", true));
  TOVRIN_TRY(broken, list_of(o, "broken_dns_servers", read_ipv4));
  TOVRIN_TRY(stale, flag(o, "dns_cache_stale", false));
  n.proxy_enabled = *proxy_enabled;
  n.proxy_works = *proxy_works;
  n.vpn = *vpn;
  n.internet_works = *internet_works;
  n.automatic_dns_works = *automatic_dns_works;
  n.broken_dns_servers = std::move(*broken);
  n.dns_cache_stale = *stale;
  return {};
}

// Only id and name are required. Absent flags give an enabled extension from the store, with
// all_sites and by_other_program false.
[[nodiscard]] FieldResult<core::Extension> read_extension(const FieldReader& e) {
  core::Extension ext;
  TOVRIN_TRY(id, e.required("id", base::read_string));
  TOVRIN_TRY(name, e.required("name", base::read_string));
  TOVRIN_TRY(enabled, flag(e, "enabled", true));
  TOVRIN_TRY(from_store, flag(e, "from_store", true));
  TOVRIN_TRY(all_sites, flag(e, "all_sites", false));
  TOVRIN_TRY(by_other_program, flag(e, "by_other_program", false));
  ext.id = std::move(*id);
  ext.name = std::move(*name);
  ext.enabled = *enabled;
  ext.from_store = *from_store;
  ext.all_sites = *all_sites;
  ext.by_other_program = *by_other_program;
  return ext;
}

[[nodiscard]] FieldResult<void> read_browser_profiles(const FieldReader& top, PcState& pc) {
  return each_object(top, "browser_profiles", "a browser profile",
                     {"browser", "extensions", "search_host"},
                     [&](const FieldReader& o) -> FieldResult<void> {
                       core::BrowserProfile profile;
                       TOVRIN_TRY(browser, o.required("browser", read_name<core::Browser>));
                       profile.browser = *browser;
                       // Extensions keep the order in which they are listed.
                       TOVRIN_TRY_VOID(each_object(
                           o, "extensions", "an extension",
                           {"id", "name", "enabled", "from_store", "all_sites", "by_other_program"},
                           [&](const FieldReader& e) -> FieldResult<void> {
                             TOVRIN_TRY(ext, read_extension(e));
                             profile.extensions.push_back(std::move(*ext));
                             return {};
                           }));
                       // An absent or null search_host both give no search host.
                       TOVRIN_TRY(search_host, nullable(o, "search_host", read_text_or_null));
                       profile.search_host = std::move(*search_host);
                       pc.browser_profiles.push_back(std::move(profile));
                       return {};
                     });
}

[[nodiscard]] FieldResult<void> read_installed_browsers(const FieldReader& top, PcState& pc) {
  // The key is tested first because list_of gives an empty list for an absent key, which would
  // wipe the browsers PcState starts with. A present empty list still clears them.
  if (!top.find("installed_browsers")) return {};
  TOVRIN_TRY(browsers, list_of(top, "installed_browsers", read_name<core::Browser>));
  pc.installed_browsers = std::move(*browsers);
  return {};
}

[[nodiscard]] FieldResult<void> read_installed_apps(const FieldReader& top, PcState& pc) {
  return each_object(
      top, "installed_apps", "an installed program", {"name", "publisher", "days_ago"},
      [&](const FieldReader& o) -> FieldResult<void> {
        core::InstalledApp app;
        TOVRIN_TRY(name, o.required("name", base::read_string));
        TOVRIN_TRY(publisher, nullable(o, "publisher", read_text_or_null));
        // days_ago has no fallback, so an absent value and null both mean not known.
        TOVRIN_TRY(days_ago, nullable(o, "days_ago", read_days));
        app.name = std::move(*name);
        app.publisher = std::move(*publisher);
        app.days_ago = *days_ago;
        // Windows' list shows each display name once.
        for (const auto& other : pc.installed_apps) {
          // A repeat means exactly the same name, so names that differ only in case are both
          // accepted.
          if (other.name == app.name) {
            return std::unexpected(o.fault(fmt::format("program `{}` is listed twice", app.name)));
          }
        }
        pc.installed_apps.push_back(std::move(app));
        return {};
      });
}

[[nodiscard]] FieldResult<void> read_clean_areas(const FieldReader& top, PcState& pc) {
  // The accepted keys and the names of core::CleanArea must stay in step. The loop below looks
  // each area up by base::enum_name, and refuse_unknown accepts only the keys listed here.
  TOVRIN_TRY(areas, member_object(top, "clean_areas", "a map of areas",
                                  {"user_temp", "browser_cache", "crash_dumps"}));
  if (!*areas) return {};
  for (auto area : base::enum_values<core::CleanArea>()) {
    auto name = base::enum_name(area);
    TOVRIN_TRY(o, member_object(**areas, name, "an area size", {"bytes", "files"}));
    // An area that is not given keeps its value in pc.clean_areas. A given area with bytes or
    // files missing gets 0 for that count.
    if (!*o) continue;
    TOVRIN_TRY(bytes, with_default<std::uint64_t>(**o, "bytes", read_u64, 0));
    TOVRIN_TRY(files, with_default<std::uint64_t>(**o, "files", read_u64, 0));
    // The array is indexed by the enum's numeric value, the same index write_description uses.
    auto& out = pc.clean_areas[static_cast<std::size_t>(area)];
    out.bytes = *bytes;
    out.files = *files;
  }
  return {};
}

[[nodiscard]] FieldResult<void> read_defender_scan(const FieldReader& top, PcState& pc) {
  TOVRIN_TRY(o, member_object(top, "defender_scan", "a Defender scan",
                              {"scanner_installed", "finds_threats"}));
  if (!*o) return {};
  TOVRIN_TRY(installed, flag(**o, "scanner_installed", true));
  TOVRIN_TRY(threats, flag(**o, "finds_threats", false));
  pc.defender_scanner_installed = *installed;
  pc.defender_scan_finds_threats = *threats;
  return {};
}

[[nodiscard]] FieldResult<PcState> read_pc(const Json& json) {
  // The empty path makes top-level faults begin with the key itself, as in
  // "network.adapters[0].ip". Sections are read in a fixed order and the first fault ends reading,
  // so only that fault is reported and the half-filled state is dropped.
  TOVRIN_TRY(top, open_object(json, "", "a map (the PC's description)",
                              {"drives", "physical_disks", "startup_entries", "update_status",
                               "security_status", "uptime_secs", "network", "browser_profiles",
                               "installed_browsers", "installed_apps", "clean_areas",
                               "local_app_data_known", "helper_service_installed",
                               "restore_points_supported", "defender_scan"}));
  PcState pc;
  TOVRIN_TRY_VOID(read_drives(*top, pc));
  TOVRIN_TRY_VOID(read_physical_disks(*top, pc));
  TOVRIN_TRY_VOID(read_startup_entries(*top, pc));
  TOVRIN_TRY_VOID(read_update_status(*top, pc));
  TOVRIN_TRY_VOID(read_security_status(*top, pc));
  // The fallback is the value PcState starts with, so an absent uptime keeps it.
  TOVRIN_TRY(uptime, with_default<std::uint64_t>(*top, "uptime_secs", read_u64, pc.uptime_secs));
  pc.uptime_secs = *uptime;
  TOVRIN_TRY_VOID(read_network(*top, pc));
  TOVRIN_TRY_VOID(read_browser_profiles(*top, pc));
  TOVRIN_TRY_VOID(read_installed_browsers(*top, pc));
  TOVRIN_TRY_VOID(read_installed_apps(*top, pc));
  TOVRIN_TRY_VOID(read_clean_areas(*top, pc));
  // All three of these flags default to true when absent.
  TOVRIN_TRY(local_app_data, flag(*top, "local_app_data_known", true));
  TOVRIN_TRY(helper, flag(*top, "helper_service_installed", true));
  TOVRIN_TRY(restore_points, flag(*top, "restore_points_supported", true));
  pc.local_app_data_known = *local_app_data;
  pc.helper_service_installed = *helper;
  pc.restore_points_supported = *restore_points;
  TOVRIN_TRY_VOID(read_defender_scan(*top, pc));
  return pc;
}

}  // namespace

[[nodiscard]] std::expected<PcState, std::string> read_description(std::string_view text) {
  // A syntax fault from the strict parser returns only its text, with no field path. Faults in
  // structure or values come from read_pc.
  auto json = base::parse_json_strict(text);
  if (!json) return std::unexpected(json.error().text);
  return read_pc(*json);
}

}  // namespace tovrin::simulated::detail
