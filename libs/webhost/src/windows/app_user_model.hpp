#pragma once

// The application's own AppUserModelID on Windows: set on the process before its first window (the
// taskbar groups and pins the windows by it, and the runtime keeps its per-app settings under it),
// and registered for the user with the name and icon Windows heads the app's notifications with.
// Without that registration an explicit ID is all Windows knows of a program that is not
// packaged, and a notification may show the bare ID.

#include <windows.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <tovrin/webhost/context.hpp>

namespace tovrin::webhost::detail {

// The key under HKEY_CURRENT_USER where Windows reads what an ID is called and its icon.
std::wstring app_user_model_key(std::string_view id);

struct AppUserModel {
  std::string id;
  std::string display_name;
  std::filesystem::path icon;  // an image file; empty for none
};

// Writes DisplayName, and IconUri when there is an icon, into the user's key for the ID, each
// only when it holds something else; every other value and key is left as it is.
[[nodiscard]] std::expected<void, std::string> register_app_user_model(const AppUserModel& model);

// The largest PNG-compressed image of icon group `group` in `module` (a PNG file's bytes), or none
// when the group has no such image.
std::optional<std::string> png_icon(HMODULE module, WORD group);

// The process's ID: the context's identifier. Before the first window.
void set_app_user_model_id(const Context& context);

// Registers the context's identifier for the user, named after the product, with the program's
// own icon written as "icon.png" into `folder` (the web view's local data folder, which exists).
// Failures are dropped: notifications then come without the name.
void register_app_user_model(const Context& context, const std::filesystem::path& folder);

}  // namespace tovrin::webhost::detail
