#pragma once

// The plug-ins an application may register, and the system calls behind them.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin/webhost/app.hpp>

namespace tovrin::webhost {

// ---- opener: plugin:opener|open_url {url} ----------------------------------------------------

// Opens an address with the user's default program (GIO's default handler on Linux, the shell's
// "open" verb on Windows); does not wait for that program.
[[nodiscard]] std::expected<void, std::string> open_with_system(const std::string& url);

struct OpenerOptions {
  // Replaces open_with_system, for tests.
  std::function<std::expected<void, std::string>(const std::string& url)> launch;
  // The addresses the page may open: mail, telephone and web addresses, never a file or a
  // program.
  std::vector<std::string> scope = {"mailto:*", "tel:*", "http://*", "https://*"};
};
// Also receives the http(s) addresses that the window refuses to navigate to.
std::unique_ptr<Plugin> opener_plugin(OpenerOptions options = {});

// ---- notification: is_permission_granted, request_permission, notify {options: {title, body}} --

// Desktop notifications: through the session bus's notification service on Linux; on Windows as
// an information balloon of an icon in the notification area, which Windows 10 and 11 show as a
// toast (the icon is removed once the balloon has gone). Where there is no such service (no
// notification area), notify is refused with "desktop notifications are not available: ...", and
// the permission answers are false / "denied".
struct NotificationOptions {
  std::optional<std::string> app_name;  // default: the context's product name
};
std::unique_ptr<Plugin> notification_plugin(NotificationOptions options = {});

// One notification, shown at once. Blocks for the session bus round trip (up to a few seconds).
[[nodiscard]] std::expected<void, std::string> send_desktop_notification(
    const std::string& app_name, const std::string& title, const std::string& body);
// Whether a notification service answers on the session bus.
bool desktop_notifications_available();

// ---- autostart: enable, disable, is_enabled --------------------------------------------------

// An entry that starts the program when the user logs in: an XDG autostart file
// ($XDG_CONFIG_HOME/autostart/<name>.desktop) on Linux, a value <name> under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run on Windows. On Windows the entry is on only
// while the user has not switched it off in Task Manager (its value under
// ...\Explorer\StartupApproved\Run); enabling switches it on there too, and disabling removes
// both values.
struct AutostartEntry {
  std::string name;                  // e.g. "Tovrin"
  std::filesystem::path executable;  // absolute path of the program
  std::vector<std::string> args;     // e.g. {"--minimized"}
};
[[nodiscard]] std::expected<void, std::string> autostart_enable(const AutostartEntry& entry);
[[nodiscard]] std::expected<void, std::string> autostart_disable(const std::string& name);
[[nodiscard]] std::expected<bool, std::string> autostart_is_enabled(const std::string& name);

// The command line the entry runs: a desktop file's Exec value on Linux, the Run value on Windows.
std::string autostart_command_line(const AutostartEntry& entry);

// The running program's own path.
[[nodiscard]] std::expected<std::filesystem::path, std::string> current_executable();

struct AutostartOptions {
  std::vector<std::string> args;                    // launch arguments, e.g. {"--minimized"}
  std::optional<std::string> name;                  // default: the context's product name
  std::optional<std::filesystem::path> executable;  // default: current_executable()
};
std::unique_ptr<Plugin> autostart_plugin(AutostartOptions options = {});

}  // namespace tovrin::webhost
