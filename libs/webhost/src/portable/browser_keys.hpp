#pragma once

// Which keys the window keeps from the web view's own browser functions. Portable, so the table
// is tested on every build; key codes are Windows virtual-key codes.

namespace tovrin::webhost::detail {

struct KeyModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

// True for a key press the web view must not act on: page zoom (Ctrl with plus, minus or 0)
// unless zoom keys are on, and in release builds reload, find, print, save, view source,
// history, downloads, back/forward and the developer tools.
bool browser_key_blocked(unsigned virtual_key, KeyModifiers modifiers, bool release_build,
                         bool zoom_hotkeys);

}  // namespace tovrin::webhost::detail
