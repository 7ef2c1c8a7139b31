// open_system_page and open_website: start explorer.exe or a browser on a fixed address and
// return at once.
#include <windows.h>

#include "../portable/page_targets.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/registry.hpp"
#include "tovrin/win/system_paths.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::platform_windows {

using win::open_key;
using win::read_text;
namespace {

using Starter = decltype(WindowsPlatformOptions::start_program);

// The program is started with the single argument; a start failure becomes an Os error.
core::PlatformResult<void> start(const Starter& start_program, const std::string& program,
                                 std::string_view argument) {
  TOVRIN_TRY_VOID_WRAP(core::PlatformError::os, start_program(program, {std::string(argument)}));
  return {};
}

// The browser's program from its App Paths entry, the user's before the machine's.
[[nodiscard]] core::PlatformResult<void> open_browser_page(const Starter& start_program,
                                                           std::string_view program,
                                                           std::string_view page) {
  // Each hive's App Paths entry for the program, whose default value holds the path.
  std::wstring key =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + win::to_wide(program);
  std::optional<std::string> path;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    auto k = open_key(root, key, KEY_READ);
    if (!k) continue;
    // The empty name reads the key's default value; the first hive that yields text wins, so an
    // unreadable user value falls through to the machine's.
    if (auto text = read_text(k->get(), L"")) {
      path = std::move(*text);
      break;
    }
  }
  // If neither hive has the entry, the result is NotFound carrying the program's name.
  if (!path) return std::unexpected(core::PlatformError::not_found(std::string(program)));
  // Quotes are stripped from both ends only: "\"C:\\Apps\\b.exe\"" becomes C:\Apps\b.exe, and
  // inner quotes stay.
  std::string_view p = *path;
  while (!p.empty() && p.front() == '"') p.remove_prefix(1);
  while (!p.empty() && p.back() == '"') p.remove_suffix(1);
  return start(start_program, std::string(p), page);
}

}  // namespace

core::PlatformResult<void> WindowsPlatform::open_system_page(core::SystemPage page) const {
  auto target = page_target(page);
  // page_target decides whether the page opens in a browser or in explorer.exe.
  if (target.browser) {
    return open_browser_page(options_.start_program, target.program, target.argument);
  }
  // Every explorer target: explorer.exe of the Windows folder.
  return start(options_.start_program, win::explorer_program(), target.argument);
}

core::PlatformResult<void> WindowsPlatform::open_website(core::Site site) const {
  // The site's address is the only argument given to explorer.exe.
  return start(options_.start_program, win::explorer_program(), site_address(site));
}

}  // namespace tovrin::platform_windows
