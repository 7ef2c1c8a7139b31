// drives and installed_apps: what cannot be read is left out; neither fails.
#include <windows.h>

#include <set>

#include "../portable/install_date.hpp"
#include "tovrin/base/startup_approved.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/registry.hpp"
#include "tovrin/win/system_time.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::platform_windows {

using win::open_key;
using win::read_number;
using win::read_text;
using win::walk_ended;

using win::environment_variable;
using win::to_wide;

namespace {

// Folds only ASCII a-z, which is enough to match "c:" against "C:".
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Appends the apps listed under one Uninstall key in one registry view, skipping names already in
// `seen`.
void read_source(HKEY root, REGSAM view, std::uint32_t today, std::set<std::string>& seen,
                 std::vector<core::InstalledApp>& out) {
  auto uninstall =
      open_key(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", KEY_READ | view);
  if (!uninstall) return;
  for (DWORD index = 0;; ++index) {
    // A name that does not fit 256 units gives a non-success status, so that index is skipped
    // rather than ending the walk.
    wchar_t name[256];
    DWORD len = 256;
    LSTATUS status =
        RegEnumKeyExW(uninstall->get(), index, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (walk_ended(status)) break;
    if (status != ERROR_SUCCESS) continue;
    std::u16string_view units(reinterpret_cast<const char16_t*>(name), len);
    // Keys whose names are not valid UTF-16 are passed over.
    if (!base::utf16_to_utf8_strict(units)) continue;
    auto sub = open_key(uninstall->get(), std::wstring_view(name, len), KEY_READ | view);
    if (!sub) continue;
    HKEY k = sub->get();
    auto display = read_text(k, L"DisplayName");
    auto publisher = read_text(k, L"Publisher");
    auto date = read_text(k, L"InstallDate");
    auto parent = read_text(k, L"ParentKeyName");
    auto uninstall_string = read_text(k, L"UninstallString");
    auto system_component = read_number(k, L"SystemComponent");
    // Leaves out entries without a display name, hidden by SystemComponent 1, belonging to a
    // parent, or with no uninstall command.
    if (!display || (system_component && *system_component == 1) || parent || !uninstall_string) {
      continue;
    }
    std::string trimmed = base::trim_unicode(*display);
    // Duplicates are matched on the trimmed name across all sources, so the first source read
    // keeps its entry; blank names are dropped.
    if (trimmed.empty() || !seen.insert(trimmed).second) continue;
    core::InstalledApp app;
    app.name = std::move(trimmed);
    if (publisher) app.publisher = base::trim_unicode(*publisher);
    if (date) app.days_ago = parse_install_date(*date, today);
    out.push_back(std::move(app));
  }
}

}  // namespace

core::PlatformResult<std::vector<core::Drive>> WindowsPlatform::drives() const {
  // Stays "C:" when SystemDrive is unset or not valid UTF-16.
  std::string system = "C:";
  if (auto value = environment_variable(L"SystemDrive")) {
    auto units =
        std::u16string_view(reinterpret_cast<const char16_t*>(value->data()), value->size());
    if (auto text = base::utf16_to_utf8_strict(units)) system = *text;
  }
  std::vector<core::Drive> out;
  DWORD mask = GetLogicalDrives();
  // Bit 0 is drive A, bit 25 is Z.
  for (int bit = 0; bit < 26; ++bit) {
    if (!(mask & (1u << bit))) continue;
    std::string letter = std::string(1, static_cast<char>('A' + bit)) + ":";
    std::wstring root = to_wide(letter) + L"\\";
    // Only fixed drives are listed; removable, network and optical ones are left out.
    if (GetDriveTypeW(root.c_str()) != DRIVE_FIXED) continue;
    ULARGE_INTEGER free_to_caller, total, total_free;
    if (!GetDiskFreeSpaceExW(root.c_str(), &free_to_caller, &total, &total_free)) continue;
    core::Drive drive;
    drive.letter = letter;
    drive.total_bytes = total.QuadPart;
    // Free space available to this caller, which quotas can make smaller than the drive's total
    // free space.
    drive.free_bytes = free_to_caller.QuadPart;
    drive.is_system = same_ignoring_ascii_case(letter, system);
    out.push_back(std::move(drive));
  }
  return out;
}

core::PlatformResult<std::vector<core::InstalledApp>> WindowsPlatform::installed_apps() const {
  // Computed once so every app's age is counted against the same day.
  std::uint32_t today = base::days_since_1970(win::system_filetime_now());
  std::set<std::string> seen;
  std::vector<core::InstalledApp> out;
  // Order matters for deduplication: the machine key in the default view, then its 32-bit view,
  // then the current user's.
  read_source(HKEY_LOCAL_MACHINE, 0, today, seen, out);
  read_source(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, today, seen, out);
  read_source(HKEY_CURRENT_USER, 0, today, seen, out);
  return out;
}

}  // namespace tovrin::platform_windows
