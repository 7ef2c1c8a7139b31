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

#define TOVRIN_DISK_HEALTH_LIST(X) X(failing) X(healthy) X(unknown)
enum class DiskHealth { TOVRIN_DISK_HEALTH_LIST(TOVRIN_ENUM_VALUE) };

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
  std::optional<base::Ipv4> ip;
  std::optional<base::Ipv4> gateway;
  // Read so a fix can record, before it changes anything, what it may replace: the adapter's
  // name as the helper service lists it, and its static IPv4 DNS servers (empty: automatic).
  std::string name;
  std::vector<base::Ipv4> dns_servers;
  friend bool operator==(const Adapter&, const Adapter&) = default;
};

struct NetworkStatus {
  std::vector<Adapter> adapters;
  bool proxy_enabled = false;
  bool vpn = false;
  friend bool operator==(const NetworkStatus&, const NetworkStatus&) = default;
};

#define TOVRIN_CLEAN_AREA_LIST(X) X(user_temp) X(browser_cache) X(crash_dumps)
enum class CleanArea { TOVRIN_CLEAN_AREA_LIST(TOVRIN_ENUM_VALUE) };

struct AreaSize {
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
  friend bool operator==(const AreaSize&, const AreaSize&) = default;
};

#define TOVRIN_BROWSER_LIST(X) X(chrome) X(edge)
enum class Browser { TOVRIN_BROWSER_LIST(TOVRIN_ENUM_VALUE) };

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

#define TOVRIN_SYSTEM_PAGE_LIST(X) \
  X(windows_update)                \
  X(windows_security)              \
  X(storage_settings)              \
  X(network_settings)              \
  X(proxy_settings)                \
  X(chrome_extensions)             \
  X(edge_extensions)               \
  X(chrome_search)                 \
  X(edge_search)                   \
  X(installed_apps)                \
  X(startup_apps)                  \
  X(display)                       \
  X(power)                         \
  X(battery)                       \
  X(sound)                         \
  X(bluetooth)                     \
  X(printers)                      \
  X(notifications)                 \
  X(default_apps)                  \
  X(troubleshoot)                  \
  X(wifi)                          \
  X(mouse)                         \
  X(date_time)                     \
  X(recovery)                      \
  X(backup)                        \
  X(camera)                        \
  X(microphone)
enum class SystemPage { TOVRIN_SYSTEM_PAGE_LIST(TOVRIN_ENUM_VALUE) };

#define TOVRIN_SITE_LIST(X) \
  X(adwcleaner) X(malwarebytes) X(ublock_origin) X(wiztree) X(crystaldiskinfo) X(speedtest)
enum class Site { TOVRIN_SITE_LIST(TOVRIN_ENUM_VALUE) };

// The one interface through which checks, fixes and commands reach the operating system.
// Operations are listed once, in a fixed order, in platform_operations.def; every one may be
// called from several threads at once on one shared object, and every one but helper_available
// returns its value or a PlatformError.
class Platform {
 public:
  virtual ~Platform() = default;

#define TOVRIN_PLATFORM_OPERATION(result, name, parameters, arguments) \
  [[nodiscard]] virtual result name parameters const = 0;
#include "tovrin/core/platform_operations.def"
#undef TOVRIN_PLATFORM_OPERATION
};

}  // namespace tovrin::core

namespace tovrin::base {
TOVRIN_ENUM_NAMES(core::DiskHealth, TOVRIN_DISK_HEALTH_LIST)
TOVRIN_ENUM_NAMES(core::CleanArea, TOVRIN_CLEAN_AREA_LIST)
TOVRIN_ENUM_NAMES(core::Browser, TOVRIN_BROWSER_LIST)
TOVRIN_ENUM_NAMES(core::SystemPage, TOVRIN_SYSTEM_PAGE_LIST)
TOVRIN_ENUM_NAMES(core::Site, TOVRIN_SITE_LIST)
}  // namespace tovrin::base
