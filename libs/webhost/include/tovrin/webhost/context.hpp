#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tovrin/webhost/assets.hpp>

namespace tovrin::webhost {

// One window the host creates when its loop starts. Sizes are logical pixels.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string url = "index.html";  // path of the page inside the app's own origin
  int width = 800;
  int height = 600;
  int min_width = 0;  // 0 = no minimum
  int min_height = 0;
  bool decorations = true;  // false: no native frame; the page draws its own title bar
  bool resizable = true;
  bool visible = true;
  // Shown minimized and left in the background, without the keyboard: a start at log-in.
  bool minimized = false;
  bool zoom_hotkeys = false;  // page zoom by keyboard or wheel
};

// A window icon: `width` x `height` pixels, 4 bytes each (red, green, blue, alpha), top row first.
struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// What the host reports about the application, for instance to its plug-ins.
struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// What the page may call besides the application's own commands, and from where.
struct Capability {
  std::vector<std::string> windows;   // labels of the windows whose page may call anything
  std::vector<std::string> commands;  // granted plug-in commands, "plugin:<plug-in>|<command>"
  std::vector<std::string>
      opener_scope;  // address patterns for plugin:opener|open_url, "https://*"
};

// The grant the bridge's page needs: window "main" only; the window, event, opener, autostart and
// notification commands the bridge README lists; the opener limited to mailto:, tel:, http:,
// https:.
Capability default_capability();

// Everything the host reads while it builds the application; unchanged afterwards.
struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain; names the application's folders
  PackageInfo package;
  std::vector<WindowConfig> windows;
  AssetTable assets;
  Capability capability = default_capability();
  // Replaces the platform's base folder for application data (roaming AppData on Windows,
  // $XDG_DATA_HOME on Linux); tests point it at a temporary folder.
  std::optional<std::filesystem::path> data_base;
  // The icon of the application's windows; none leaves the window system's own.
  std::optional<Icon> default_window_icon;
};

// Builds the context on a short-lived thread with an 8 MiB stack and waits for it. Fails with
// "unable to create thread with 8MiB stack", or with the text of an exception `make` threw.
[[nodiscard]] std::expected<Context, std::string> build_context(std::function<Context()> make);

}  // namespace tovrin::webhost
