// The JSON description of a simulated PC, read and written through one field table per record.
// The format is documented in this library's README.md. Every key is checked, so a typo in a
// hand-written description is refused instead of silently giving a default; a fault names its
// place ("network.adapters[0].ip: ..."). Written, every field is present, in table order.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <type_traits>

#include "description_fields.hpp"
#include "pc_state.hpp"

namespace tovrin::simulated::detail {
namespace {

// --- Values -------------------------------------------------------------------------------

base::FieldResult<std::uint64_t> read_unsigned(const base::Json& value, std::uint64_t max) {
  // A JSON integer may be stored signed or unsigned, so both are accepted when not negative. A
  // negative number, a fraction, a string or anything else is a type fault, not a range fault.
  std::uint64_t number = 0;
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    number = static_cast<std::uint64_t>(value.get<std::int64_t>());
  } else {
    return std::unexpected(base::invalid_type(value, "an unsigned integer"));
  }
  // The bound is checked after either branch. For example, 4294967296 read as a uint32 fails with
  // "integer `4294967296`" and "at most 4294967295".
  if (number > max) {
    return std::unexpected(base::invalid_value_text(fmt::format("integer `{}`", number),
                                                    fmt::format("at most {}", max)));
  }
  return number;
}

// A non-string is a type fault; a string that parse_ipv4 rejects gets the plain syntax message.
base::FieldResult<base::Ipv4> read_ipv4(const base::Json& value) {
  if (!value.is_string()) return std::unexpected(base::invalid_type(value, "an IPv4 address"));
  auto address = base::parse_ipv4(value.get_ref<const std::string&>());
  if (!address) return std::unexpected("invalid IPv4 address syntax");
  return *address;
}

// An empty optional is written as JSON null, matching the optional codec's reading of null as
// empty.
template <class T>
base::OrderedJson optional_json(const std::optional<T>& value) {
  return value ? Codec<T>::write(*value) : base::OrderedJson(nullptr);
}

}  // namespace

// Each codec pairs a read with a write of the same JSON shape, so a written description reads back
// to the same value.
template <>
struct Codec<bool> {
  static base::FieldResult<bool> read(const base::Json& value) { return base::read_bool(value); }
  static base::OrderedJson write(bool value) { return value; }
};

template <>
struct Codec<std::string> {
  static base::FieldResult<std::string> read(const base::Json& value) {
    return base::read_string(value);
  }
  static base::OrderedJson write(const std::string& value) { return value; }
};

template <>
struct Codec<std::uint64_t> {
  static base::FieldResult<std::uint64_t> read(const base::Json& value) {
    return read_unsigned(value, std::numeric_limits<std::uint64_t>::max());
  }
  static base::OrderedJson write(std::uint64_t value) { return value; }
};

template <>
struct Codec<std::uint32_t> {
  static base::FieldResult<std::uint32_t> read(const base::Json& value) {
    // Reading through the 64-bit path with the 32-bit maximum means the cast below cannot
    // truncate.
    TOVRIN_TRY(number, read_unsigned(value, std::numeric_limits<std::uint32_t>::max()));
    return static_cast<std::uint32_t>(*number);
  }
  static base::OrderedJson write(std::uint32_t value) { return value; }
};

template <>
struct Codec<base::Ipv4> {
  static base::FieldResult<base::Ipv4> read(const base::Json& value) { return read_ipv4(value); }
  // Addresses are stored as text: written with format_ipv4, read back with parse_ipv4.
  static base::OrderedJson write(const base::Ipv4& value) { return base::format_ipv4(value); }
};

// Null is a value here: "not known", "none".
template <class T>
struct Codec<std::optional<T>> {
  static base::FieldResult<std::optional<T>> read(const base::Json& value) {
    // Null is checked before the inner codec, so an optional field can hold null while a plain
    // field of the same type refuses it.
    if (value.is_null()) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
      // For strings a non-string is refused here, so the message names null as allowed too.
      if (!value.is_string()) return std::unexpected(base::invalid_type(value, "a string or null"));
    }
    return Codec<T>::read(value);
  }
  static base::OrderedJson write(const std::optional<T>& value) { return optional_json(value); }
};

template <class E>
  requires std::is_enum_v<E>
struct Codec<E> {
  // Enums travel as their names: read_enum reads a name and enum_name writes one.
  static base::FieldResult<E> read(const base::Json& value) {
    return base::read_enum<E>(value, "a string");
  }
  static base::OrderedJson write(E value) { return base::enum_name(value); }
};

namespace {

// --- Records ------------------------------------------------------------------------------

// Refuses an item whose name an earlier item of the list has: "{what} `name` is listed twice".
template <class S>
ItemCheck<S> name_listed_once(std::string_view what) {
  // The lambda keeps `what` as a view, so its text must outlive the table; each call here passes a
  // literal. Each item is compared with all earlier ones, so a duplicate is reported at its second
  // occurrence.
  return [what](const base::FieldReader& in, const S& item,
                const std::vector<S>& earlier) -> base::FieldResult<void> {
    for (const auto& other : earlier) {
      if (other.name == item.name) {
        return std::unexpected(in.fault(fmt::format("{} `{}` is listed twice", what, item.name)));
      }
    }
    return {};
  };
}

bool is_drive_letter(std::string_view letter) {
  // Exactly two bytes: an uppercase A to Z, then a colon. "c:", "C" and "C:\" are all refused.
  return letter.size() == 2 && letter[0] >= 'A' && letter[0] <= 'Z' && letter[1] == ':';
}

base::FieldResult<std::string> read_drive_letter(const base::Json& value) {
  TOVRIN_TRY(letter, base::read_string(value));
  if (!is_drive_letter(*letter)) {
    return std::unexpected(fmt::format("`{}` is not a drive letter such as \"C:\"", *letter));
  }
  // The parsed string is moved out rather than copied.
  return std::move(*letter);
}

Fields<core::Drive> drive_fields() {
  return {
      {"letter",
       [](const base::FieldReader& in, core::Drive& drive) -> base::FieldResult<void> {
         // Letter comes first in the table because is_system below reads drive.letter for its
         // default.
         TOVRIN_TRY(letter, in.required("letter", read_drive_letter));
         drive.letter = std::move(*letter);
         return {};
       },
       [](const core::Drive& drive) { return base::OrderedJson(drive.letter); }},
      required("total_bytes", &core::Drive::total_bytes),
      required("free_bytes", &core::Drive::free_bytes),
      // The system drive unless said otherwise is C:.
      {"is_system",
       [](const base::FieldReader& in, core::Drive& drive) -> base::FieldResult<void> {
         TOVRIN_TRY(is_system, in.optional("is_system", base::read_bool));
         // When is_system is absent, only the drive lettered "C:" becomes the system drive.
         drive.is_system = is_system->value_or(drive.letter == "C:");
         return {};
       },
       [](const core::Drive& drive) { return base::OrderedJson(drive.is_system); }},
  };
}

base::FieldResult<void> check_drive(const base::FieldReader& in, const core::Drive& drive,
                                    const std::vector<core::Drive>& earlier) {
  // Free space above the total is refused; equal values, a full-free drive, are allowed.
  if (drive.free_bytes > drive.total_bytes) {
    return std::unexpected(in.fault("free_bytes is larger than total_bytes"));
  }
  // Letters are compared against earlier drives only, before read_description sorts them.
  for (const auto& other : earlier) {
    if (other.letter == drive.letter) {
      return std::unexpected(in.fault(fmt::format("drive {} is listed twice", drive.letter)));
    }
  }
  return {};
}

Fields<core::PhysicalDisk> physical_disk_fields() {
  return {
      required("name", &core::PhysicalDisk::name),
      optional("health", &core::PhysicalDisk::health, core::DiskHealth::healthy),
  };
}

Fields<SimStartupEntry> startup_entry_fields() {
  return {
      required("name", &SimStartupEntry::name),
      optional("publisher", &SimStartupEntry::publisher, {}),
      optional("machine", &SimStartupEntry::machine, false),
      optional("enabled", &SimStartupEntry::enabled, true),
  };
}

// A Run key holds each value name once.
base::FieldResult<void> check_startup_entry(const base::FieldReader& in,
                                            const SimStartupEntry& entry,
                                            const std::vector<SimStartupEntry>& earlier) {
  for (const auto& other : earlier) {
    // The same name may appear once under HKLM and once under HKCU; only a repeat within one hive
    // is refused.
    if (other.machine == entry.machine && other.name == entry.name) {
      return std::unexpected(in.fault(fmt::format("{} entry `{}` is listed twice",
                                                  entry.machine ? "HKLM" : "HKCU", entry.name)));
    }
  }
  return {};
}

Fields<core::UpdateStatus> update_status_fields() {
  return {
      optional("days", &core::UpdateStatus::days, std::optional<std::uint32_t>(0)),
      optional("reboot_required", &core::UpdateStatus::reboot_required, false),
  };
}

Fields<core::SecurityStatus> security_status_fields() {
  return {
      optional("defender_enabled", &core::SecurityStatus::defender_enabled, true),
      optional("realtime_protection", &core::SecurityStatus::realtime_protection, true),
      optional("definitions_age_days", &core::SecurityStatus::definitions_age_days,
               std::optional<std::uint32_t>(0)),
      list("other_antivirus", &core::SecurityStatus::other_antivirus),
  };
}

Fields<DhcpLease> lease_fields() {
  return {
      required("ip", &DhcpLease::ip),
      optional("gateway", &DhcpLease::gateway, {}),
  };
}

Fields<SimAdapter> adapter_fields() {
  return {
      required("name", &SimAdapter::name),
      optional("wired", &SimAdapter::wired, true),
      optional("disabled", &SimAdapter::disabled, false),
      optional("up", &SimAdapter::up, true),
      optional("radio_on", &SimAdapter::radio_on, true),
      optional("ip", &SimAdapter::ip, {}),
      optional("gateway", &SimAdapter::gateway, {}),
      optional("gateway_answers", &SimAdapter::gateway_answers, true),
      list("dns_servers", &SimAdapter::dns_servers),
      nullable_nested("dhcp_lease", &SimAdapter::dhcp_lease, "a DHCP lease or null",
                      lease_fields()),
  };
}

Fields<SimNetwork> network_fields() {
  return {
      records("adapters", &SimNetwork::adapters, "an adapter", adapter_fields(),
              name_listed_once<SimAdapter>("adapter")),
      optional("proxy_enabled", &SimNetwork::proxy_enabled, false),
      optional("proxy_works", &SimNetwork::proxy_works, false),
      optional("vpn", &SimNetwork::vpn, false),
      optional("internet_works", &SimNetwork::internet_works, true),
      optional("automatic_dns_works", &SimNetwork::automatic_dns_works, true),
      list("broken_dns_servers", &SimNetwork::broken_dns_servers),
      optional("dns_cache_stale", &SimNetwork::dns_cache_stale, false),
  };
}

Fields<core::Extension> extension_fields() {
  return {
      required("id", &core::Extension::id),
      required("name", &core::Extension::name),
      optional("enabled", &core::Extension::enabled, true),
      optional("from_store", &core::Extension::from_store, true),
      optional("all_sites", &core::Extension::all_sites, false),
      optional("by_other_program", &core::Extension::by_other_program, false),
  };
}

Fields<core::BrowserProfile> browser_profile_fields() {
  return {
      required("browser", &core::BrowserProfile::browser),
      records("extensions", &core::BrowserProfile::extensions, "an extension", extension_fields()),
      optional("search_host", &core::BrowserProfile::search_host, {}),
  };
}

Fields<core::InstalledApp> installed_app_fields() {
  return {
      required("name", &core::InstalledApp::name),
      optional("publisher", &core::InstalledApp::publisher, {}),
      optional("days_ago", &core::InstalledApp::days_ago, {}),
  };
}

Fields<core::AreaSize> area_size_fields() {
  return {
      optional<core::AreaSize, std::uint64_t>("bytes", &core::AreaSize::bytes, 0),
      optional<core::AreaSize, std::uint64_t>("files", &core::AreaSize::files, 0),
  };
}

// One field per clean area, keyed by its name.
Fields<PcState> clean_area_fields() {
  Fields<PcState> out;
  // One field per CleanArea value, so the key set follows the enum. i indexes pc.clean_areas by
  // the enum's value.
  for (auto area : base::enum_values<core::CleanArea>()) {
    const auto i = static_cast<std::size_t>(area);
    const auto key = base::enum_name(area);
    out.push_back(
        {key,
         [i, key](const base::FieldReader& in, PcState& pc) -> base::FieldResult<void> {
           const base::Json* value = in.find(key);
           // An absent area keeps PcState's default; on writing every area is always present.
           if (!value) return {};
           const auto fields = area_size_fields();
           // in.path_of(key) puts the area's place into any fault, as in
           // "clean_areas.<name>.bytes: ...".
           TOVRIN_TRY(reader, open_record(*value, in.path_of(key), "an area size", fields));
           return read_fields(*reader, fields, pc.clean_areas[i]);
         },
         [i](const PcState& pc) { return write_fields(pc.clean_areas[i], area_size_fields()); }});
  }
  return out;
}

Fields<PcState> defender_scan_fields() {
  return {
      optional("scanner_installed", &PcState::defender_scanner_installed, true),
      optional("finds_threats", &PcState::defender_scan_finds_threats, false),
  };
}

const Fields<PcState>& pc_fields() {
  // Built once on first use and shared by reading and writing, so table order is both the read
  // order and the written key order.
  static const Fields<PcState> fields{
      records("drives", &PcState::drives, "a drive", drive_fields(),
              ItemCheck<core::Drive>(check_drive)),
      records("physical_disks", &PcState::physical_disks, "a physical disk",
              physical_disk_fields()),
      records("startup_entries", &PcState::startup_entries, "a startup entry",
              startup_entry_fields(), ItemCheck<SimStartupEntry>(check_startup_entry)),
      nested("update_status", &PcState::update_status, "an update status", update_status_fields()),
      nested("security_status", &PcState::security_status, "a security status",
             security_status_fields()),
      optional("uptime_secs", &PcState::uptime_secs, PcState{}.uptime_secs),
      nested("network", &PcState::network, "a network", network_fields()),
      records("browser_profiles", &PcState::browser_profiles, "a browser profile",
              browser_profile_fields()),
      list("installed_browsers", &PcState::installed_browsers),
      records("installed_apps", &PcState::installed_apps, "an installed program",
              installed_app_fields(),
              // Windows' list shows each display name once.
              name_listed_once<core::InstalledApp>("program")),
      group("clean_areas", "a map of areas", clean_area_fields()),
      optional("local_app_data_known", &PcState::local_app_data_known, true),
      optional("helper_service_installed", &PcState::helper_service_installed, true),
      optional("restore_points_supported", &PcState::restore_points_supported, true),
      group("defender_scan", "a Defender scan", defender_scan_fields()),
  };
  return fields;
}

}  // namespace

[[nodiscard]] std::expected<PcState, std::string> read_description(std::string_view text) {
  auto json = base::parse_json_strict(text);
  // Only the parser's message text is kept; any other part of its error is dropped.
  if (!json) return std::unexpected(json.error().text);
  const auto& fields = pc_fields();
  // The top record has an empty path, so fault places start at the first key.
  TOVRIN_TRY(top, open_record(*json, "", "a map (the PC's description)", fields));
  // Fields not given keep PcState's defaults.
  PcState pc;
  TOVRIN_TRY_VOID(read_fields(*top, fields, pc));
  // Windows lists volumes by letter.
  std::sort(pc.drives.begin(), pc.drives.end(),
            [](const auto& a, const auto& b) { return a.letter < b.letter; });
  return pc;
}

base::OrderedJson write_description(const PcState& pc) {
  // Every field of the table is written, including defaults, so the output never depends on which
  // keys the input had.
  return write_fields(pc, pc_fields());
}

}  // namespace tovrin::simulated::detail
