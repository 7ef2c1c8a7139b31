#pragma once

// Finding and loading the installed web view runtime on this PC, and creating its environment.

#include <windows.h>

#include <expected>
#include <string>

#include "runtime_locator.hpp"
#include "webview2_com.hpp"

namespace tovrin::webhost::runtime {

// The runtime this process would load: WEBVIEW2_BROWSER_EXECUTABLE_FOLDER when set, else the
// release channels in the 32-bit view of HKLM, then HKCU.
[[nodiscard]] std::expected<Runtime, std::string> find_installed_runtime();

// The runtime's entry point from its DLL, which stays loaded for the life of the process.
[[nodiscard]] std::expected<webview2::CreateEnvironmentFn, std::string> load_runtime(
    const Runtime& runtime);

// Creates the environment on this thread, an STA, with its profile in `user_data_folder`: pumps
// this thread's messages until the runtime has answered. A WM_QUIT met meanwhile is posted again.
[[nodiscard]] std::expected<webview2::Com<webview2::ICoreWebView2Environment>, std::string>
create_environment(const Runtime& runtime, webview2::CreateEnvironmentFn create,
                   const std::wstring& user_data_folder);

// Waits, pumping this thread's messages, until `done` holds; false when WM_QUIT came first (it is
// posted again).
bool pump_until(const bool& done);

}  // namespace tovrin::webhost::runtime
