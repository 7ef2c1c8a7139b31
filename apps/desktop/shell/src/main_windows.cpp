// tovrin-app on Windows: this PC, in a window that hosts the page in WebView2.

#include <windows.h>

#include <memory>
#include <optional>
#include <string_view>

#include "startup.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/webhost/windows.hpp"
#include "tovrin_page.hpp"

int wmain(int argc, wchar_t** argv) {
  // Before anything loads a DLL: system DLLs only from System32, never a copy of the same name in
  // the program's folder. The DLLs outside the system's KnownDLLs are imported on first call, so
  // this covers them too; the web view's runtime is loaded by its full path.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  tovrin::shell::ShellOptions options;
  // An argument that is not valid UTF-16 keeps U+FFFD in place of its stray half, so it can
  // never equal a launch argument the app looks for.
  for (int i = 0; i < argc; ++i) {
    options.args.push_back(tovrin::base::utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(argv[i]))));
  }
  options.make_platform = tovrin::shell::windows_platform_factory();
  // Without its icon the window still opens, with the system's default one.
  options.window_icon = []() -> std::optional<tovrin::webhost::Icon> {
    auto icon = tovrin::webhost::default_window_icon();
    if (!icon) return std::nullopt;
    return std::move(*icon);
  };
  return tovrin::shell::run(std::move(options), tovrin::embedded::tovrin_page(),
                            [] { return std::make_unique<tovrin::webhost::WindowsBackend>(); });
}
