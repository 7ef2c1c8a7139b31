/*
 * Answers DPI and metric questions for windows. It prefers the per-DPI user32 functions and, where
 * they are absent, falls back to screen-wide values scaled from 96 DPI. SystemFunctions::get
 * resolves the optional user32 and dwmapi entry points once, and dpi_of and metric consult it on
 * each call.
 */
#include "system_look.hpp"

namespace tovrin::webhost::detail {

const SystemFunctions& SystemFunctions::get() {
  // As a function-local static, it is initialized once, even when several threads call get first
  // at the same time.
  static const SystemFunctions functions = [] {
    SystemFunctions f;
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto find = [](HMODULE module, const char* name) -> void* {
      return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
    };
    f.dpi_for_window = reinterpret_cast<DpiForWindow>(find(user32, "GetDpiForWindow"));
    f.metrics_for_dpi = reinterpret_cast<MetricsForDpi>(find(user32, "GetSystemMetricsForDpi"));
    f.set_dpi_awareness =
        reinterpret_cast<SetDpiAwareness>(find(user32, "SetProcessDpiAwarenessContext"));
    // dwmapi is searched for in System32 only and stays loaded, so its function pointers remain
    // valid.
    HMODULE dwm = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    f.extend_frame = reinterpret_cast<ExtendFrame>(find(dwm, "DwmExtendFrameIntoClientArea"));
    f.set_window_attribute =
        reinterpret_cast<SetWindowAttribute>(find(dwm, "DwmSetWindowAttribute"));
    return f;
  }();
  return functions;
}

UINT dpi_of(HWND hwnd) {
  const auto& f = SystemFunctions::get();
  UINT dpi = f.dpi_for_window && hwnd ? f.dpi_for_window(hwnd) : 0;
  if (dpi == 0) {
    HDC dc = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSX));
    ReleaseDC(nullptr, dc);
  }
  return dpi ? dpi : static_cast<UINT>(kDefaultDpi);
}

int metric(int index, UINT dpi) {
  const auto& f = SystemFunctions::get();
  if (f.metrics_for_dpi) return f.metrics_for_dpi(index, dpi);
  // Without the per-DPI call, the current value is scaled: 4 pixels at 144 DPI give MulDiv(4, 144,
  // 96) = 6.
  return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), kDefaultDpi);
}

int frame_x(UINT dpi) {
  return metric(SM_CXSIZEFRAME, dpi) + metric(SM_CXPADDEDBORDER, dpi);
}
int frame_y(UINT dpi) {
  return metric(SM_CYSIZEFRAME, dpi) + metric(SM_CXPADDEDBORDER, dpi);
}

int scale(int logical, UINT dpi) {
  return MulDiv(logical, static_cast<int>(dpi), kDefaultDpi);
}

bool apps_use_dark_theme() {
  DWORD light = 1;
  DWORD size = sizeof light;
  if (RegGetValueW(
          HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
          L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS) {
    return false;
  }
  // Only a stored 0 means dark; a missing value or a failed read counts as light.
  return light == 0;
}

}  // namespace tovrin::webhost::detail
