#pragma once

// What the window asks of the system about its look: the DPI and the metrics at it, the user's
// theme, and the system functions newer than some supported Windows versions.
#include <windows.h>

#include <uxtheme.h>  // needs <windows.h> first

namespace tovrin::webhost::detail {

#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif
constexpr int kDefaultDpi = 96;

// System functions newer than some supported Windows versions (or missing under Wine): looked up
// at run time, each with a fallback.
struct SystemFunctions {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using MetricsForDpi = int(WINAPI*)(int, UINT);
  using SetDpiAwareness = BOOL(WINAPI*)(HANDLE);
  using ExtendFrame = HRESULT(WINAPI*)(HWND, const MARGINS*);
  using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

  DpiForWindow dpi_for_window = nullptr;
  MetricsForDpi metrics_for_dpi = nullptr;
  SetDpiAwareness set_dpi_awareness = nullptr;
  ExtendFrame extend_frame = nullptr;
  SetWindowAttribute set_window_attribute = nullptr;

  // Looked up once, on first use.
  static const SystemFunctions& get();
};

// The window's DPI; the screen's for no window or where the system cannot tell per window.
UINT dpi_of(HWND hwnd);
// A system metric (SM_*) at this DPI.
int metric(int index, UINT dpi);
// The thickness of the sizing frame around a window at this DPI.
int frame_x(UINT dpi);
int frame_y(UINT dpi);
// Logical pixels to physical ones at this DPI.
int scale(int logical, UINT dpi);

// Whether the user's apps follow the dark theme (Settings > Personalization > Colors).
bool apps_use_dark_theme();

}  // namespace tovrin::webhost::detail
