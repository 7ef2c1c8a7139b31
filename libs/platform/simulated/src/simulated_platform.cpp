/*
 * Implements SimulatedPlatform on a PcState guarded by one mutex. Read-only operations run a
 * lambda on a const view of the state. Changing operations run through State::change, which saves
 * the new description when a state file is attached and rolls the change back if that save fails.
 * An instance comes from a JSON description, from the embedded sample, or from a state file that
 * is loaded if it exists and otherwise created from an initial description and saved at once.
 * Reachability and adapter reports come from the detail network model, while privileged operations
 * check for the helper service and validate their requests with the protocol's rules before
 * changing anything.
 */
#include "tovrin/simulated/simulated_platform.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "pc_state.hpp"
#include "state_file.hpp"
#include "tovrin/base/fatal.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::embedded {
std::string_view sample_pc_json();
}

namespace tovrin::simulated {
namespace {

namespace fs = std::filesystem;
using core::PlatformError;
using core::PlatformResult;
using detail::PcState;

using protocol::kPublicDns;

// Lets lambdas declared to return any PlatformResult return an error directly.
std::unexpected<PlatformError> fail(PlatformError error) {
  return std::unexpected(std::move(error));
}

// The helper service's rules on what it changes and on what a request may carry: a change whose
// undo it would refuse is refused before anything changes, and a refused request changes
// nothing. The platform reports a refusal as an OS error with the service's text.
[[nodiscard]] PlatformResult<void> helper_accepts(std::expected<void, std::string> checked) {
  // The validator's message becomes the text of the OS error.
  if (!checked) return fail(PlatformError::os(checked.error()));
  return {};
}

// Returns the first adapter with this name, or null. The pointer goes into pc.network.adapters and
// is only good while that vector is unchanged.
detail::SimAdapter* find_adapter(PcState& pc, std::string_view name) {
  for (auto& adapter : pc.network.adapters) {
    if (adapter.name == name) return &adapter;
  }
  return nullptr;
}

}  // namespace

struct SimulatedPlatform::State {
  std::mutex mutex;
  PcState pc;
  std::optional<fs::path> file;

  template <class F>
  auto read(F&& f) {
    // The lambda sees the state as const and runs entirely under the lock.
    std::lock_guard lock(mutex);
    return f(std::as_const(pc));
  }

  // Runs a change under the lock and saves the new state. A state that cannot be saved is not
  // kept: the PC stays as it was and the call fails.
  template <class F>
  auto change(F&& f) {
    std::lock_guard lock(mutex);
    // With no file attached, the change runs in place and no copy is taken.
    if (!file) return f(pc);
    PcState before = pc;
    auto result = f(pc);
    // A call that leaves the state equal to before writes nothing, so no-op changes and early
    // refusals never touch the file.
    if (pc == before) return result;
    if (auto saved = save_locked(); !saved) {
      pc = std::move(before);
      // The save error replaces the lambda's result, even a successful one, in the same result
      // type.
      return decltype(result)(std::unexpected(PlatformError::os(saved.error())));
    }
    return result;
  }

  // Callers must hold mutex and have file set.
  [[nodiscard]] std::expected<void, std::string> save_locked() const {
    auto text = describe_locked();
    auto written = detail::write_file_atomically(*file, text);
    if (!written) return std::unexpected("cannot save the simulated PC: " + written.error());
    return {};
  }

  std::string describe_locked() const {
    // The JSON is written with two-space indentation, non-ASCII characters are left unescaped,
    // invalid UTF-8 is replaced instead of raising an error, and the text ends with a newline.
    return detail::write_description(pc).dump(2, ' ', false,
                                              base::OrderedJson::error_handler_t::replace) +
           "\n";
  }
};

SimulatedPlatform::SimulatedPlatform() : state_(std::make_unique<State>()) {}

SimulatedPlatform::~SimulatedPlatform() = default;

std::string_view SimulatedPlatform::sample_description() {
  return embedded::sample_pc_json();
}

std::shared_ptr<SimulatedPlatform> SimulatedPlatform::sample() {
  auto platform = from_json(sample_description());
  // The embedded description is expected to parse, so a failure here ends the program.
  if (!platform) base::fatal("embedded sample PC is valid: " + platform.error());
  return *platform;
}

std::expected<std::shared_ptr<SimulatedPlatform>, std::string> SimulatedPlatform::from_json(
    std::string_view description) {
  TOVRIN_TRY(pc, detail::read_description(description));
  std::shared_ptr<SimulatedPlatform> platform(new SimulatedPlatform());
  // The new instance has no file, so its changes live only in memory.
  platform->state_->pc = std::move(*pc);
  return platform;
}

std::expected<std::shared_ptr<SimulatedPlatform>, std::string> SimulatedPlatform::with_state_file(
    const fs::path& file, std::string_view initial) {
  std::error_code ec;
  // An error while checking is reported rather than taken to mean the file is absent.
  bool exists = fs::exists(file, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("cannot look at {}: {}", detail::path_text(file), ec.message()));
  }
  if (exists) {
    // An existing file wins, and initial is ignored.
    TOVRIN_TRY(text, detail::read_text_file(file));
    auto platform = from_json(*text);
    if (!platform) {
      return std::unexpected(fmt::format("{}: {}", detail::path_text(file), platform.error()));
    }
    (*platform)->state_->file = file;
    return platform;
  }
  // An empty initial description falls back to the embedded sample.
  TOVRIN_TRY(platform, from_json(initial.empty() ? sample_description() : initial));
  auto& state = *(*platform)->state_;
  state.file = file;
  std::lock_guard lock(state.mutex);
  // The lock is taken because save_locked expects it. The new file is written at once, and a
  // failed write fails the whole creation.
  TOVRIN_TRY_VOID(state.save_locked());
  return platform;
}

std::string SimulatedPlatform::describe() const {
  std::lock_guard lock(state_->mutex);
  return state_->describe_locked();
}

// --- Platform operations ------------------------------------------------------------------

PlatformResult<std::vector<core::StartupEntry>> SimulatedPlatform::startup_entries() const {
  return state_->read([](const PcState& pc) {
    // The current user's entries first, then the machine's.
    std::vector<core::StartupEntry> out;
    for (bool machine : {false, true}) {
      for (const auto& e : pc.startup_entries) {
        if (e.machine != machine) continue;
        // The id takes the form "HKCU:Run:<name>" or "HKLM:Run:<name>", and set_startup_enabled
        // parses it back.
        out.push_back({fmt::format("{}:Run:{}", machine ? "HKLM" : "HKCU", e.name), e.name,
                       e.publisher, e.machine, e.enabled});
      }
    }
    return PlatformResult<std::vector<core::StartupEntry>>(std::move(out));
  });
}

PlatformResult<void> SimulatedPlatform::set_startup_enabled(const std::string& id,
                                                            bool enabled) const {
  // For "HKLM:Run:Updater", split is 4, the scope is "HKLM" and the name is "Updater", because
  // split + 5 skips the five characters of ":Run:". Since the first occurrence is used, a name
  // that itself contains ":Run:" stays whole.
  auto split = id.find(":Run:");
  if (split == std::string::npos) return fail(PlatformError::not_found(id));
  auto scope = std::string_view(id).substr(0, split);
  auto name = id.substr(split + 5);
  if (scope != "HKCU" && scope != "HKLM") return fail(PlatformError::not_found(id));
  bool machine = scope == "HKLM";
  return state_->change([&](PcState& pc) -> PlatformResult<void> {
    if (machine) {
      // Only machine-wide entries go through the helper service. The current user's entries change
      // without it.
      if (!pc.helper_service_installed) return fail(PlatformError::needs_admin());
      TOVRIN_TRY_VOID(helper_accepts(protocol::validate_startup_entry_name(name)));
    }
    auto entry =
        std::find_if(pc.startup_entries.begin(), pc.startup_entries.end(),
                     [&](const auto& e) { return e.machine == machine && e.name == name; });
    if (entry == pc.startup_entries.end()) {
      // A machine entry is reported by its full id, a user entry by its bare name.
      return fail(PlatformError::not_found(machine ? id : name));
    }
    entry->enabled = enabled;
    return {};
  });
}

PlatformResult<std::vector<core::Drive>> SimulatedPlatform::drives() const {
  return state_->read(
      [](const PcState& pc) { return PlatformResult<std::vector<core::Drive>>(pc.drives); });
}

PlatformResult<std::vector<core::PhysicalDisk>> SimulatedPlatform::physical_disks() const {
  return state_->read([](const PcState& pc) {
    return PlatformResult<std::vector<core::PhysicalDisk>>(pc.physical_disks);
  });
}

PlatformResult<core::UpdateStatus> SimulatedPlatform::update_status() const {
  return state_->read(
      [](const PcState& pc) { return PlatformResult<core::UpdateStatus>(pc.update_status); });
}

PlatformResult<core::SecurityStatus> SimulatedPlatform::security_status() const {
  return state_->read(
      [](const PcState& pc) { return PlatformResult<core::SecurityStatus>(pc.security_status); });
}

PlatformResult<std::uint64_t> SimulatedPlatform::uptime_secs() const {
  return state_->read(
      [](const PcState& pc) { return PlatformResult<std::uint64_t>(pc.uptime_secs); });
}

PlatformResult<core::NetworkStatus> SimulatedPlatform::network_status() const {
  return state_->read([](const PcState& pc) {
    core::NetworkStatus out;
    for (const auto& adapter : pc.network.adapters) {
      out.adapters.push_back(detail::report_adapter(pc.network, adapter));
    }
    out.proxy_enabled = pc.network.proxy_enabled;
    out.vpn = pc.network.vpn;
    return PlatformResult<core::NetworkStatus>(std::move(out));
  });
}

PlatformResult<bool> SimulatedPlatform::ping_address(const base::Ipv4& address) const {
  return state_->read([&](const PcState& pc) {
    return PlatformResult<bool>(detail::ping_answers(pc.network, address));
  });
}

PlatformResult<bool> SimulatedPlatform::dns_resolves(const std::string& host,
                                                     bool via_public) const {
  return state_->read([&](const PcState& pc) {
    return PlatformResult<bool>(detail::names_resolve(pc.network, host, via_public));
  });
}

PlatformResult<bool> SimulatedPlatform::tcp_reachable(const std::string& host,
                                                      std::uint16_t port) const {
  return state_->read([&](const PcState& pc) {
    return PlatformResult<bool>(detail::tcp_connects(pc.network, host, port));
  });
}

PlatformResult<void> SimulatedPlatform::restart_computer() const {
  // Succeeds without touching the state. open_website behaves the same way.
  return {};
}

PlatformResult<void> SimulatedPlatform::open_system_page(core::SystemPage page) const {
  std::optional<core::Browser> browser;
  switch (page) {
    case core::SystemPage::chrome_extensions:
    case core::SystemPage::chrome_search:
      browser = core::Browser::chrome;
      break;
    case core::SystemPage::edge_extensions:
    case core::SystemPage::edge_search:
      browser = core::Browser::edge;
      break;
    default:
      break;
  }
  // Pages that are not tied to a browser succeed without looking at the state.
  if (!browser) return {};
  return state_->read([&](const PcState& pc) -> PlatformResult<void> {
    const auto& installed = pc.installed_browsers;
    if (std::find(installed.begin(), installed.end(), *browser) != installed.end()) return {};
    // The error names the missing browser's executable.
    return fail(
        PlatformError::not_found(*browser == core::Browser::chrome ? "chrome.exe" : "msedge.exe"));
  });
}

PlatformResult<void> SimulatedPlatform::open_website(core::Site) const {
  return {};
}

PlatformResult<core::AreaSize> SimulatedPlatform::area_size(core::CleanArea area) const {
  return state_->read([&](const PcState& pc) -> PlatformResult<core::AreaSize> {
    if (!pc.local_app_data_known) return fail(PlatformError::not_supported());
    // Areas are indexed by the CleanArea enum value, matching PcState::clean_areas.
    return pc.clean_areas[static_cast<std::size_t>(area)];
  });
}

PlatformResult<core::AreaSize> SimulatedPlatform::clean_area(core::CleanArea area) const {
  return state_->change([&](PcState& pc) -> PlatformResult<core::AreaSize> {
    if (!pc.local_app_data_known) return fail(PlatformError::not_supported());
    auto& size = pc.clean_areas[static_cast<std::size_t>(area)];
    // The area is emptied, and its old size is returned as what was deleted.
    core::AreaSize deleted = size;
    size = {};
    // The areas live on the system drive, which gains what was deleted.
    auto system =
        std::find_if(pc.drives.begin(), pc.drives.end(), [](const auto& d) { return d.is_system; });
    if (system != pc.drives.end()) {
      // The gain is capped at the drive's used space, so free never exceeds total. For example,
      // with total 100, free 90 and 30 deleted, the drive gains 10 and ends at 100. Without a
      // system drive, only the area is emptied.
      system->free_bytes += std::min(deleted.bytes, system->total_bytes - system->free_bytes);
    }
    return deleted;
  });
}

PlatformResult<void> SimulatedPlatform::flush_dns() const {
  return state_->change([](PcState& pc) -> PlatformResult<void> {
    // Needs no helper service. names_resolve then looks past the cache to the configured servers.
    pc.network.dns_cache_stale = false;
    return {};
  });
}

PlatformResult<void> SimulatedPlatform::set_proxy_enabled(bool enabled) const {
  return state_->change([&](PcState& pc) -> PlatformResult<void> {
    // Needs no helper service. tcp_connects stops depending on proxy_works once this is false.
    pc.network.proxy_enabled = enabled;
    return {};
  });
}

PlatformResult<std::vector<core::BrowserProfile>> SimulatedPlatform::browser_profiles() const {
  return state_->read([](const PcState& pc) -> PlatformResult<std::vector<core::BrowserProfile>> {
    if (!pc.local_app_data_known) return fail(PlatformError::not_supported());
    return pc.browser_profiles;
  });
}

PlatformResult<std::vector<core::InstalledApp>> SimulatedPlatform::installed_apps() const {
  return state_->read([](const PcState& pc) {
    return PlatformResult<std::vector<core::InstalledApp>>(pc.installed_apps);
  });
}

PlatformResult<bool> SimulatedPlatform::defender_quick_scan() const {
  return state_->read([](const PcState& pc) -> PlatformResult<bool> {
    if (!pc.defender_scanner_installed) return fail(PlatformError::not_supported());
    return pc.defender_scan_finds_threats;
  });
}

bool SimulatedPlatform::helper_available() const {
  return state_->read([](const PcState& pc) { return pc.helper_service_installed; });
}

PlatformResult<void> SimulatedPlatform::create_restore_point() const {
  return state_->read([](const PcState& pc) -> PlatformResult<void> {
    if (!pc.helper_service_installed) return fail(PlatformError::needs_admin());
    // Succeeds without recording anything in the state.
    if (!pc.restore_points_supported) return fail(PlatformError::not_found("restore point"));
    return {};
  });
}

PlatformResult<std::vector<std::string>> SimulatedPlatform::enable_adapters() const {
  return state_->change([](PcState& pc) -> PlatformResult<std::vector<std::string>> {
    if (!pc.helper_service_installed) return fail(PlatformError::needs_admin());
    std::vector<std::string> enabled;
    for (const auto& adapter : pc.network.adapters) {
      // The names of disabled adapters, in adapter order, are returned so the caller can turn them
      // off again by passing this list to disable_adapters.
      if (adapter.disabled) enabled.push_back(adapter.name);
    }
    // With nothing disabled, the empty list is returned without validation and the state stays
    // unchanged.
    if (enabled.empty()) return enabled;
    // Turned off again by disable_adapters with these names, so the list must pass its rules.
    if (auto ok = helper_accepts(protocol::validate_adapter_list(enabled)); !ok) {
      return fail(ok.error());
    }
    // find_adapter finds each name, since the names came from this state under the same lock.
    for (const auto& name : enabled) find_adapter(pc, name)->disabled = false;
    return enabled;
  });
}

PlatformResult<void> SimulatedPlatform::disable_adapters(
    const std::vector<std::string>& names) const {
  return state_->change([&](PcState& pc) -> PlatformResult<void> {
    if (!pc.helper_service_installed) return fail(PlatformError::needs_admin());
    TOVRIN_TRY_VOID(helper_accepts(protocol::validate_adapter_list(names)));
    // Every name is checked before any adapter changes.
    for (const auto& name : names) {
      // Any unknown name fails the whole request with a generic not-found error.
      if (!find_adapter(pc, name)) return fail(PlatformError::not_found("network adapter"));
    }
    for (const auto& name : names) find_adapter(pc, name)->disabled = true;
    return {};
  });
}

PlatformResult<void> SimulatedPlatform::renew_ip() const {
  return state_->change([](PcState& pc) -> PlatformResult<void> {
    if (!pc.helper_service_installed) return fail(PlatformError::needs_admin());
    for (auto& adapter : pc.network.adapters) {
      auto reported = detail::report_adapter(pc.network, adapter);
      // The reported view skips disabled adapters, Wi-Fi adapters with the radio off and adapters
      // without a link. Adapters without a lease keep their current address.
      if (!reported.usable || !reported.up || !adapter.dhcp_lease) continue;
      adapter.ip = adapter.dhcp_lease->ip;
      // The gateway becomes empty when the lease has none.
      adapter.gateway = adapter.dhcp_lease->gateway;
    }
    return {};
  });
}

PlatformResult<std::vector<core::DnsSetting>> SimulatedPlatform::use_public_dns() const {
  return state_->change([](PcState& pc) -> PlatformResult<std::vector<core::DnsSetting>> {
    if (!pc.helper_service_installed) return fail(PlatformError::needs_admin());
    std::vector<core::DnsSetting> previous;
    for (const auto& adapter : pc.network.adapters) {
      // Only adapters reported up are switched, and those already on kPublicDns are skipped, so a
      // second call returns an empty list and changes nothing.
      if (!detail::report_adapter(pc.network, adapter).up) continue;
      if (std::ranges::equal(adapter.dns_servers, kPublicDns)) continue;
      // The old servers are kept so restore_dns can undo the switch, where an empty list means
      // automatic DNS.
      previous.push_back({adapter.name, adapter.dns_servers});
    }
    if (previous.empty()) return previous;
    // Put back by restore_dns with this list, so it must pass that request's rules.
    if (auto ok = helper_accepts(protocol::validate_dns_settings(previous)); !ok) {
      return fail(ok.error());
    }
    for (const auto& setting : previous) {
      find_adapter(pc, setting.adapter)->dns_servers.assign(kPublicDns.begin(), kPublicDns.end());
    }
    return previous;
  });
}

PlatformResult<void> SimulatedPlatform::restore_dns(
    const std::vector<core::DnsSetting>& settings) const {
  return state_->change([&](PcState& pc) -> PlatformResult<void> {
    if (!pc.helper_service_installed) return fail(PlatformError::needs_admin());
    TOVRIN_TRY_VOID(helper_accepts(protocol::validate_dns_settings(settings)));
    // Every adapter must exist before any is changed.
    for (const auto& setting : settings) {
      if (!find_adapter(pc, setting.adapter))
        return fail(PlatformError::not_found("network adapter"));
    }
    for (const auto& setting : settings)
      find_adapter(pc, setting.adapter)->dns_servers = setting.servers;
    return {};
  });
}

}  // namespace tovrin::simulated
