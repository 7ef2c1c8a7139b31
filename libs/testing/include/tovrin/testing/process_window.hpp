#pragma once

// For Windows tests: a top-level window found by the process that made it. ctest runs several
// test programs at once under one Wine prefix, so a search by window class alone may find
// another program's window.

#include <windows.h>

#include <string_view>

namespace tovrin::test_support {

// The first top-level window of `class_name` that process `pid` made (and shows, when `visible`),
// or null.
inline HWND process_window(DWORD pid, std::wstring_view class_name, bool visible = false) {
  struct Search {
    DWORD pid;
    std::wstring_view class_name;
    bool visible;
    HWND found = nullptr;
  } search{pid, class_name, visible};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        wchar_t name[64] = {};
        if (owner != s->pid || GetClassNameW(hwnd, name, 64) == 0 ||
            std::wstring_view(name) != s->class_name || (s->visible && !IsWindowVisible(hwnd))) {
          return TRUE;
        }
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace tovrin::test_support
