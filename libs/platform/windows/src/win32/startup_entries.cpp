// startup_entries and set_startup_enabled: the Run keys of both hives with the state that
// Windows keeps for each value in StartupApproved\Run. The Run values are never changed.
#include <windows.h>

#include "../portable/startup_id.hpp"
#include "helper_client.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/startup_approved.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/registry.hpp"
#include "tovrin/win/startup_approved.hpp"
#include "tovrin/win/system_time.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::platform_windows {

using win::open_key;
using win::query_value;
using win::walk_ended;

using win::system_error_text;
using win::to_wide;

namespace {

constexpr DWORD kNameUnits = 2048;

// The names of a Run key's values, in enumeration order; values that cannot be read, whose name
// is not valid UTF-16 or does not fit, or that is no entry by its type are left out.
std::vector<std::pair<std::wstring, std::string>> run_value_names(HKEY run) {
  std::vector<std::pair<std::wstring, std::string>> out;
  std::vector<BYTE> data(2048);
  for (DWORD index = 0;; ++index) {
    wchar_t name[kNameUnits];
    DWORD name_len = 0;
    DWORD type = 0;
    LSTATUS status = ERROR_MORE_DATA;
    // A value whose data outgrows the buffer is asked again with the size Windows names; a
    // name longer than the buffer also reports ERROR_MORE_DATA, without a larger size.
    for (int attempt = 0; attempt < 8 && status == ERROR_MORE_DATA; ++attempt) {
      name_len = kNameUnits;
      DWORD data_len = static_cast<DWORD>(data.size());
      status = RegEnumValueW(run, index, name, &name_len, nullptr, &type, data.data(), &data_len);
      if (status == ERROR_MORE_DATA) {
        if (data_len <= data.size()) break;
        data.resize(data_len);
      }
    }
    if (walk_ended(status)) break;
    if (status != ERROR_SUCCESS || !base::run_value_is_entry(type)) continue;
    std::wstring wname(name, name_len);
    auto utf8 = base::utf16_to_utf8_strict(
        std::u16string_view(reinterpret_cast<const char16_t*>(wname.data()), wname.size()));
    if (!utf8) continue;
    out.emplace_back(std::move(wname), std::move(*utf8));
  }
  return out;
}

void list_hive(HKEY root, bool machine, std::vector<core::StartupEntry>& out) {
  auto run = open_key(root, base::kRunKey, KEY_READ);
  if (!run) return;
  for (auto& [wname, name] : run_value_names(run->get())) {
    // A switch that cannot be read leaves the entry listed as Windows would start it: on.
    const bool enabled =
        win::read_startup_approved(root, base::kStartupApprovedRunKey, wname).value_or(true);
    core::StartupEntry entry;
    entry.id = std::string(machine ? "HKLM" : "HKCU") + ":Run:" + name;
    entry.name = std::move(name);
    entry.machine = machine;
    entry.enabled = enabled;
    out.push_back(std::move(entry));
  }
}

}  // namespace

core::PlatformResult<std::vector<core::StartupEntry>> WindowsPlatform::startup_entries() const {
  std::vector<core::StartupEntry> out;
  list_hive(HKEY_CURRENT_USER, false, out);
  list_hive(HKEY_LOCAL_MACHINE, true, out);
  return out;
}

core::PlatformResult<void> WindowsPlatform::set_startup_enabled(const std::string& id,
                                                                bool enabled) const {
  TOVRIN_TRY(parsed, parse_startup_id(id));
  if (parsed->machine) {
    // The service checks that the Run value exists and writes the same state bytes.
    return call_helper(
        options_, protocol::Request{protocol::Request::SetMachineStartup{parsed->name, enabled}},
        id);
  }

  std::wstring wname = to_wide(parsed->name);
  {
    auto run = open_key(HKEY_CURRENT_USER, base::kRunKey, KEY_READ);
    if (!run) return std::unexpected(core::PlatformError::not_found(parsed->name));
    // Only a value that startup_entries would list is an entry: any standard type.
    auto value = query_value(run->get(), wname);
    if (!value || !base::run_value_is_entry(value->type)) {
      return std::unexpected(core::PlatformError::not_found(parsed->name));
    }
  }

  auto written = win::write_startup_approved(HKEY_CURRENT_USER, base::kStartupApprovedRunKey, wname,
                                             enabled, win::system_filetime_now());
  if (!written) {
    return std::unexpected(
        core::PlatformError::os(system_error_text(static_cast<DWORD>(written.error()))));
  }
  return {};
}

}  // namespace tovrin::platform_windows
