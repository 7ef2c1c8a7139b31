/*
 * Switches a machine-wide startup entry on or off, and reads its state, through the
 * StartupApproved value of a name. It does so only for a name that the Run key lists as an entry;
 * any other name is NotFound.
 */
#include "registry_startup.hpp"

#include "tovrin/win/registry.hpp"
#include "tovrin/win/startup_approved.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {

using win::system_error_text;
using win::to_wide;

namespace {

HKEY root_of(const StartupKeys& keys) {
  return keys.machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

PlatformError os_error(LSTATUS status) {
  return PlatformError::os(system_error_text(static_cast<DWORD>(status)));
}

// NotFound unless the Run key has a value of that name that is an entry; its data is not looked
// at.
PlatformResult<void> check_listed(const StartupKeys& keys, const std::string& name,
                                  const std::wstring& value_name) {
  // A Run key that cannot be opened counts the same as the name not being listed.
  auto run = win::open_key(root_of(keys), keys.run, KEY_READ);
  if (!run) return std::unexpected(PlatformError::not_found(name));
  DWORD type = 0;
  // Only the value's type is asked for; the null buffers skip reading its data.
  LSTATUS read = RegQueryValueExW(run->get(), value_name.c_str(), nullptr, &type, nullptr, nullptr);
  if (read != ERROR_SUCCESS || !base::run_value_is_entry(type)) {
    return std::unexpected(PlatformError::not_found(name));
  }
  return {};
}

}  // namespace

PlatformResult<void> RegistryStartup::set(const std::string& name, bool enabled) {
  std::wstring value_name = to_wide(name);
  // The listing is checked first, so no approved value is ever written for a name that Run does
  // not list.
  if (auto listed = check_listed(keys_, name, value_name); !listed) return listed;
  // Switching on stamps 0; switching off stamps the injected clock's FILETIME, which tests can
  // fix.
  auto written = win::write_startup_approved(root_of(keys_), keys_.approved, value_name, enabled,
                                             enabled ? 0 : now_());
  if (!written) return std::unexpected(os_error(written.error()));
  return {};
}

PlatformResult<bool> RegistryStartup::enabled(const std::string& name) {
  std::wstring value_name = to_wide(name);
  if (auto listed = check_listed(keys_, name, value_name); !listed) {
    return std::unexpected(listed.error());
  }
  auto on = win::read_startup_approved(root_of(keys_), keys_.approved, value_name);
  // A failed read of the approved value becomes an OS error with the system's text for its status.
  if (!on) return std::unexpected(os_error(on.error()));
  return *on;
}

}  // namespace tovrin::service
