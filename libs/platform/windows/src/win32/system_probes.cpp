// physical_disks, update_status, security_status and uptime_secs.
#include <windows.h>

#include "../portable/probe_rows.hpp"
#include "powershell.hpp"
#include "registry.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::platform_windows {

core::PlatformResult<std::vector<core::PhysicalDisk>> WindowsPlatform::physical_disks() const {
  auto output = run_script(*options_.tools, kPhysicalDisksScript);
  if (!output) return std::unexpected(output.error());
  auto disks = read_physical_disks(*output);
  if (!disks) return std::unexpected(core::PlatformError::os(disks.error()));
  return std::move(*disks);
}

core::PlatformResult<core::UpdateStatus> WindowsPlatform::update_status() const {
  core::UpdateStatus status;
  status.reboot_required =
      open_key(HKEY_LOCAL_MACHINE,
               L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto "
               L"Update\\RebootRequired",
               KEY_READ)
          .has_value();
  // Any failure of the script only leaves the days unknown.
  if (auto output = run_script(*options_.tools, kUpdateScript)) {
    if (auto days = read_update_days(*output)) status.days = *days;
  }
  return status;
}

core::PlatformResult<core::SecurityStatus> WindowsPlatform::security_status() const {
  auto output = run_script(*options_.tools, kSecurityScript);
  if (!output) return std::unexpected(output.error());
  auto status = read_security_status(*output);
  if (!status) return std::unexpected(core::PlatformError::os(status.error()));
  return std::move(*status);
}

core::PlatformResult<std::uint64_t> WindowsPlatform::uptime_secs() const {
  return GetTickCount64() / 1000;
}

}  // namespace tovrin::platform_windows
