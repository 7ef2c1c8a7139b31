#pragma once

// Start-up of tovrin-app: the application context, the start-up hook, and run(), which ties them
// to a window backend. Written against the host's API only, so the hook and the router run on
// the headless backend in tests, and a Windows backend and platform slot in beside the Linux ones.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_state.hpp"
#include "tovrin/core/platform.hpp"
#include "tovrin/webhost/app.hpp"
#include "tovrin/webhost/backend.hpp"
#include "tovrin/webhost/context.hpp"

namespace tovrin::shell {

// The launch argument the start-at-log-in entry passes; the window then starts minimized.
inline constexpr std::string_view kMinimizedArg = "--minimized";
// Whether the launch arguments hold it, exactly as written.
bool started_minimized(const std::vector<std::string>& args);
// The exit code of a copy started while another runs on the same data folder that could not be
// asked to show its window. When it could, the new copy ends with 0.
inline constexpr int kExitAlreadyRunning = 3;

struct PlatformChoice {
  std::shared_ptr<const core::Platform> platform;
  bool demo = false;  // a sample PC rather than this machine
};
// Makes the one platform object of the process; `app_data` is the application data folder when
// it could be resolved. Fails, with a text for the user, only when the PC it stands for cannot be
// used safely (a simulated PC whose saved state cannot be read): the app then does not start.
using PlatformFactory = std::function<std::expected<PlatformChoice, std::string>(
    const std::optional<std::filesystem::path>& app_data)>;

struct ShellOptions {
  std::vector<std::string> args;  // the launch arguments, the program's path first
  PlatformFactory make_platform;
  Clock clock = system_clock_seconds;
  // Whether the application data folder is this process's to use: the journal (and the fixes a
  // crash left "applying" in it) and a simulated PC's saved state. Off when the single-instance
  // lock could not be made: another copy may be working there, so this one runs as without the
  // folder, and the journal's commands answer "journal unavailable".
  bool own_app_data = true;
  // Replaces the base of the application's folders (tests).
  std::optional<std::filesystem::path> data_base;
  // The windows' icon, asked for while the context is built; none keeps the system's default.
  std::function<std::optional<webhost::Icon>()> window_icon;
  // Shows the user why the app cannot start (the text is on standard error as well).
  std::function<void(const std::string& text)> show_start_error;
};

// Identity, window "main", the page's files and the page's grants.
webhost::Context generated_context(webhost::AssetTable page,
                                   std::optional<std::filesystem::path> data_base = {});

// On the UI thread, after window "main" exists and before any command is served: minimizes the
// window for "--minimized", makes the platform, opens the journal in the application data folder
// (when the options own it), rolls back interrupted fixes and registers AppState. Absorbs every
// failure: without a journal the app still runs, and the journal's commands answer "journal
// unavailable".
void setup_hook(webhost::App& app, const ShellOptions& options);

// The plug-ins (opener, notification, start at log-in with "--minimized"), the command router
// and the start-up hook.
webhost::Builder make_builder(const ShellOptions& options);

// What a second start of the app asks of the copy that runs: window "main" restored when it is
// minimized, brought to the front, with the keyboard in the page. Any thread.
void show_main_window(const webhost::App& app);

// Builds the context (with the window icon) on its 8 MiB start-up thread, takes the single-instance
// lock, makes the platform, builds the application on the backend and runs its loop. Returns the
// loop's exit status, 1 after a fatal start-up error (its text on standard error, and shown when a
// platform that cannot be used is the cause). When another copy holds the lock, it asks that copy
// to show its window and returns 0, or kExitAlreadyRunning when the request did not reach it.
// When the lock cannot be made at all, it runs without the application data folder.
int run(ShellOptions options, webhost::AssetTable page,
        const std::function<std::unique_ptr<webhost::Backend>()>& make_backend);

// The simulated sample PC (demo), its state kept in simulated-pc.json in the application data
// folder so fixes and undos survive restarts. A state file that exists but cannot be read (or a
// new one that cannot be written) fails the start, with what is wrong, the file and how to start
// afresh: the journal there records fixes against that state. Without a usable application data
// folder (so without a journal either) the sample runs in memory.
PlatformFactory simulated_pc_factory();

#ifdef _WIN32
// This PC through the one WindowsPlatform of the process (demo false).
PlatformFactory windows_platform_factory();
#endif

}  // namespace tovrin::shell
