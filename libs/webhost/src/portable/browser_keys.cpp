#include "browser_keys.hpp"

namespace tovrin::webhost::detail {
namespace {

// Windows virtual-key codes.
constexpr unsigned kBack = 0x08;
constexpr unsigned kLeft = 0x25;
constexpr unsigned kRight = 0x27;
constexpr unsigned kNumpad0 = 0x60;
constexpr unsigned kAdd = 0x6B;
constexpr unsigned kSubtract = 0x6D;
constexpr unsigned kF3 = 0x72;
constexpr unsigned kF5 = 0x74;
constexpr unsigned kF7 = 0x76;
constexpr unsigned kF12 = 0x7B;
constexpr unsigned kBrowserBack = 0xA6;
constexpr unsigned kBrowserForward = 0xA7;
constexpr unsigned kBrowserRefresh = 0xA8;
constexpr unsigned kBrowserStop = 0xA9;
constexpr unsigned kBrowserSearch = 0xAA;
constexpr unsigned kOemPlus = 0xBB;
constexpr unsigned kOemMinus = 0xBD;

constexpr unsigned letter(char c) {
  return static_cast<unsigned>(c);
}

}  // namespace

bool browser_key_blocked(unsigned vk, KeyModifiers m, bool release_build, bool zoom_hotkeys) {
  const bool zoom_key = m.ctrl && !m.alt &&
                        (vk == kOemPlus || vk == kOemMinus || vk == kAdd || vk == kSubtract ||
                         vk == letter('0') || vk == kNumpad0);
  if (zoom_key) return !zoom_hotkeys;
  if (!release_build) return false;

  switch (vk) {
    case kF3:   // find next
    case kF5:   // reload
    case kF7:   // caret browsing
    case kF12:  // developer tools
    case kBrowserBack:
    case kBrowserForward:
    case kBrowserRefresh:
    case kBrowserStop:
    case kBrowserSearch:
      return true;
    case kLeft:
    case kRight:
      return m.alt && !m.ctrl;  // back, forward
    case kBack:
      return m.alt;  // back
    default:
      break;
  }
  if (!m.ctrl || m.alt) return false;
  if (m.shift) {
    // Developer tools (I, J, C), hard reload (R), and the browser's task and profile dialogs.
    return vk == letter('I') || vk == letter('J') || vk == letter('C') || vk == letter('R') ||
           vk == letter('O') || vk == letter('M') || vk == letter('Y');
  }
  // Reload, find (F, G), print, save, view source, history, downloads.
  return vk == letter('R') || vk == letter('F') || vk == letter('G') || vk == letter('P') ||
         vk == letter('S') || vk == letter('U') || vk == letter('H') || vk == letter('J');
}

}  // namespace tovrin::webhost::detail
