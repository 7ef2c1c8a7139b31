#pragma once

#include <windows.h>

#include <expected>
#include <string>

#include <tovrin/webhost/context.hpp>

namespace tovrin::webhost::detail {

// The program's own icon group, the one the window, the notification area and the app's
// registration show.
inline constexpr WORD kApplicationIcon = 32512;

// Icon resource `id` of `module` at the system's large-icon size, as RGBA.
[[nodiscard]] std::expected<Icon, std::string> load_window_icon(HMODULE module, WORD id);

}  // namespace tovrin::webhost::detail
