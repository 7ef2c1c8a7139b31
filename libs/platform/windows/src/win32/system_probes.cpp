// physical_disks, update_status, security_status and uptime_secs.
#include <windows.h>

#include "../portable/probe_rows.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/powershell.hpp"
#include "tovrin/win/registry.hpp"

namespace tovrin::platform_windows {

using win::open_key;

core::PlatformResult<std::vector<core::PhysicalDisk>> WindowsPlatform::physical_disks() const {
  // The script output is parsed only after the run succeeds; a failure at either step returns
  // PlatformError::os instead of a disk list.
  TOVRIN_TRY_WRAP(output, core::PlatformError::os,
                  win::run_powershell(*options_.tools, kPhysicalDisksScript));
  TOVRIN_TRY_WRAP(disks, core::PlatformError::os, read_physical_disks(*output));
  return std::move(*disks);
}

core::PlatformResult<core::UpdateStatus> WindowsPlatform::update_status() const {
  core::UpdateStatus status;
  // Only whether the RebootRequired key opens for reading counts; its values are never read, so a
  // key that exists but cannot be opened reads as false.
  status.reboot_required =
      open_key(HKEY_LOCAL_MACHINE,
               L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto "
               L"Update\\RebootRequired",
               KEY_READ)
          .has_value();
  // Any failure of the script only leaves the days unknown.
  if (auto output = win::run_powershell(*options_.tools, kUpdateScript)) {
    if (auto days = read_update_days(*output)) status.days = *days;
  }
  // There is no error path here: the reboot flag is always set, so update_status always succeeds.
  return status;
}

// Same two steps as physical_disks, with the security script and its parser.
core::PlatformResult<core::SecurityStatus> WindowsPlatform::security_status() const {
  TOVRIN_TRY_WRAP(output, core::PlatformError::os,
                  win::run_powershell(*options_.tools, kSecurityScript));
  TOVRIN_TRY_WRAP(status, core::PlatformError::os, read_security_status(*output));
  return std::move(*status);
}

core::PlatformResult<std::uint64_t> WindowsPlatform::uptime_secs() const {
  // Milliseconds since boot, cut down to whole seconds: 3,599,999 ms gives 3599.
  return GetTickCount64() / 1000;
}

}  // namespace tovrin::platform_windows
