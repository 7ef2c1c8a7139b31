#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/ipv4.hpp"
#include "tovrin/core/platform_error.hpp"
#include "tovrin/protocol/dns_setting.hpp"

namespace tovrin::core {

using base::Ipv4;
using protocol::DnsSetting;

// One program that Windows starts at log-on from a Run key.
struct StartupEntry {
  std::string id;  // "HKCU:Run:<value name>" or "HKLM:Run:<value name>"
  std::string name;
  std::optional<std::string> publisher;
  bool machine = false;  // HKLM: switching it needs the helper service
  bool enabled = true;
  friend bool operator==(const StartupEntry&, const StartupEntry&) = default;
};

// One fixed local volume with a drive letter.
struct Drive {
  std::string letter;  // "C:"
  std::uint64_t total_bytes = 0;
  std::uint64_t free_bytes = 0;
  bool is_system = false;
  friend bool operator==(const Drive&, const Drive&) = default;
};

enum class DiskHealth { failing, healthy, unknown };

struct PhysicalDisk {
  std::string name;
  DiskHealth health = DiskHealth::unknown;
  friend bool operator==(const PhysicalDisk&, const PhysicalDisk&) = default;
};

struct UpdateStatus {
  std::optional<std::uint32_t> days;
  bool reboot_required = false;
  friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

struct SecurityStatus {
  bool defender_enabled = false;
  bool realtime_protection = false;
  std::optional<std::uint32_t> definitions_age_days;
  std::vector<std::string> other_antivirus;
  friend bool operator==(const SecurityStatus&, const SecurityStatus&) = default;
};

struct Adapter {
  bool wired = false;
  bool usable = false;
  bool disabled = false;
  bool up = false;
  std::optional<Ipv4> ip;
  std::optional<Ipv4> gateway;
  // Read so a fix can record, before it changes anything, what it may replace: the adapter's
  // name as the helper service lists it, and its static IPv4 DNS servers (empty: automatic).
  std::string name;
  std::vector<Ipv4> dns_servers;
  friend bool operator==(const Adapter&, const Adapter&) = default;
};

struct NetworkStatus {
  std::vector<Adapter> adapters;
  bool proxy_enabled = false;
  bool vpn = false;
  friend bool operator==(const NetworkStatus&, const NetworkStatus&) = default;
};

enum class CleanArea { user_temp, browser_cache, crash_dumps };

struct AreaSize {
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
  friend bool operator==(const AreaSize&, const AreaSize&) = default;
};

enum class Browser { chrome, edge };

struct Extension {
  std::string id;
  std::string name;
  bool enabled = false;
  bool from_store = false;
  bool all_sites = false;
  bool by_other_program = false;
  friend bool operator==(const Extension&, const Extension&) = default;
};

struct BrowserProfile {
  Browser browser = Browser::chrome;
  std::vector<Extension> extensions;
  std::optional<std::string> search_host;
  friend bool operator==(const BrowserProfile&, const BrowserProfile&) = default;
};

struct InstalledApp {
  std::string name;
  std::optional<std::string> publisher;
  std::optional<std::uint32_t> days_ago;
  friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

enum class SystemPage {
  windows_update,
  windows_security,
  storage_settings,
  network_settings,
  proxy_settings,
  chrome_extensions,
  edge_extensions,
  chrome_search,
  edge_search,
  installed_apps,
  startup_apps,
  display,
  power,
  battery,
  sound,
  bluetooth,
  printers,
  notifications,
  default_apps,
  troubleshoot,
  wifi,
  mouse,
  date_time,
  recovery,
  backup,
  camera,
  microphone,
};

enum class Site { adwcleaner, malwarebytes, ublock_origin, wiztree, crystaldiskinfo, speedtest };

// The one interface through which checks, fixes and commands reach the operating system.
// Operations are declared in a fixed order; every one may be called from several threads at
// once on one shared object, and every one but helper_available returns its value or a
// PlatformError.
class Platform {
 public:
  virtual ~Platform() = default;

  [[nodiscard]] virtual PlatformResult<std::vector<StartupEntry>> startup_entries() const = 0;
  [[nodiscard]] virtual PlatformResult<void> set_startup_enabled(const std::string& id,
                                                                 bool enabled) const = 0;
  [[nodiscard]] virtual PlatformResult<std::vector<Drive>> drives() const = 0;
  [[nodiscard]] virtual PlatformResult<std::vector<PhysicalDisk>> physical_disks() const = 0;
  [[nodiscard]] virtual PlatformResult<UpdateStatus> update_status() const = 0;
  [[nodiscard]] virtual PlatformResult<SecurityStatus> security_status() const = 0;
  [[nodiscard]] virtual PlatformResult<std::uint64_t> uptime_secs() const = 0;
  [[nodiscard]] virtual PlatformResult<NetworkStatus> network_status() const = 0;
  [[nodiscard]] virtual PlatformResult<bool> ping_address(const Ipv4& address) const = 0;
  [[nodiscard]] virtual PlatformResult<bool> dns_resolves(const std::string& host,
                                                          bool via_public) const = 0;
  [[nodiscard]] virtual PlatformResult<bool> tcp_reachable(const std::string& host,
                                                           std::uint16_t port) const = 0;
  [[nodiscard]] virtual PlatformResult<void> restart_computer() const = 0;
  [[nodiscard]] virtual PlatformResult<void> open_system_page(SystemPage page) const = 0;
  [[nodiscard]] virtual PlatformResult<void> open_website(Site site) const = 0;
  [[nodiscard]] virtual PlatformResult<AreaSize> area_size(CleanArea area) const = 0;
  [[nodiscard]] virtual PlatformResult<AreaSize> clean_area(CleanArea area) const = 0;
  [[nodiscard]] virtual PlatformResult<void> flush_dns() const = 0;
  [[nodiscard]] virtual PlatformResult<void> set_proxy_enabled(bool enabled) const = 0;
  [[nodiscard]] virtual PlatformResult<std::vector<BrowserProfile>> browser_profiles() const = 0;
  [[nodiscard]] virtual PlatformResult<std::vector<InstalledApp>> installed_apps() const = 0;
  [[nodiscard]] virtual PlatformResult<bool> defender_quick_scan() const = 0;
  virtual bool helper_available() const = 0;
  [[nodiscard]] virtual PlatformResult<void> create_restore_point() const = 0;
  [[nodiscard]] virtual PlatformResult<std::vector<std::string>> enable_adapters() const = 0;
  [[nodiscard]] virtual PlatformResult<void> disable_adapters(
      const std::vector<std::string>& names) const = 0;
  [[nodiscard]] virtual PlatformResult<void> renew_ip() const = 0;
  [[nodiscard]] virtual PlatformResult<std::vector<DnsSetting>> use_public_dns() const = 0;
  [[nodiscard]] virtual PlatformResult<void> restore_dns(
      const std::vector<DnsSetting>& settings) const = 0;
};

}  // namespace tovrin::core

namespace tovrin::base {

template <>
struct EnumNames<core::DiskHealth> {
  static constexpr std::array<std::string_view, 3> names{"failing", "healthy", "unknown"};
};
template <>
struct EnumNames<core::CleanArea> {
  static constexpr std::array<std::string_view, 3> names{"user_temp", "browser_cache",
                                                         "crash_dumps"};
};
template <>
struct EnumNames<core::Browser> {
  static constexpr std::array<std::string_view, 2> names{"chrome", "edge"};
};
template <>
struct EnumNames<core::SystemPage> {
  static constexpr std::array<std::string_view, 27> names{"windows_update",
                                                          "windows_security",
                                                          "storage_settings",
                                                          "network_settings",
                                                          "proxy_settings",
                                                          "chrome_extensions",
                                                          "edge_extensions",
                                                          "chrome_search",
                                                          "edge_search",
                                                          "installed_apps",
                                                          "startup_apps",
                                                          "display",
                                                          "power",
                                                          "battery",
                                                          "sound",
                                                          "bluetooth",
                                                          "printers",
                                                          "notifications",
                                                          "default_apps",
                                                          "troubleshoot",
                                                          "wifi",
                                                          "mouse",
                                                          "date_time",
                                                          "recovery",
                                                          "backup",
                                                          "camera",
                                                          "microphone"};
};
template <>
struct EnumNames<core::Site> {
  static constexpr std::array<std::string_view, 6> names{
      "adwcleaner", "malwarebytes", "ublock_origin", "wiztree", "crystaldiskinfo", "speedtest"};
};

}  // namespace tovrin::base
