#pragma once

#include <cstdint>
#include <filesystem>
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

// Everything the host reads while it builds and runs the application; unchanged afterwards. What
// the page may call besides the application's own commands follows from the plug-ins registered
// (see Plugin::grant).
struct Context {
  std::string product_name;  // the title of the host's messages; plug-ins name entries after it
  // Reverse-domain; names the application's folders and is the process's AppUserModelID, which
  // the Windows backend registers for the user with the product name and the program's icon.
  std::string identifier;
  std::vector<WindowConfig> windows;
  // The windows whose page may call commands at all (the granted plug-in commands included).
  std::vector<std::string> command_windows = {"main"};
  AssetTable assets;
  // Replaces the platform's base folder for application data (roaming AppData on Windows,
  // $XDG_DATA_HOME on Linux); tests point it at a temporary folder.
  std::optional<std::filesystem::path> data_base;
  // The icon of the application's windows; none leaves the window system's own.
  std::optional<Icon> default_window_icon;
};

}  // namespace tovrin::webhost
