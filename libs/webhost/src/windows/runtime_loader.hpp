#pragma once

// Finding and loading the installed web view runtime on this PC, and creating its environment.

#include <windows.h>

#include <expected>
#include <string>

#include "../portable/runtime_locator.hpp"
#include "webview2_com.hpp"

namespace tovrin::webhost::runtime {

// The runtime this process would load: WEBVIEW2_BROWSER_EXECUTABLE_FOLDER when set, else the
// release channels in the 32-bit view of HKLM, then HKCU.
[[nodiscard]] std::expected<Runtime, Unusable> find_installed_runtime();

// Something the runtime was asked to make and did not: its error code and what was asked, or a
// start abandoned because the thread's loop was told to end meanwhile (then nothing is shown).
struct CreationError {
  HRESULT code = E_FAIL;
  std::string text;
  bool cancelled = false;
  // A failed creation of the environment or the web view that a fresh environment may get past.
  bool may_retry = false;
};

// One asynchronous answer of the runtime, kept in a shared_ptr that its completion handler holds
// as well: an answer that comes after the caller gave up writes into this and nothing else.
struct Pending {
  bool done = false;
  bool abandoned = false;  // the caller stopped waiting
  HRESULT result = E_FAIL;
};
template <class T>
struct PendingValue : Pending {
  T value{};
};

// The runtime's entry point from its DLL, which stays loaded for the life of the process.
[[nodiscard]] std::expected<webview2::CreateEnvironmentFn, std::string> load_runtime(
    const Runtime& runtime);

// Creates the environment on this thread, an STA, with its profile in `user_data_folder`: pumps
// this thread's messages until the runtime has answered. A WM_QUIT met meanwhile is posted again.
[[nodiscard]] std::expected<webview2::Com<webview2::ICoreWebView2Environment>, CreationError>
create_environment(const Runtime& runtime, webview2::CreateEnvironmentFn create,
                   const std::wstring& user_data_folder);

// Waits, pumping this thread's messages, until `done` holds; false when WM_QUIT came first (it is
// posted again).
bool pump_until(const bool& done);

// Waits for `pending`, pumping; a WM_QUIT met first marks it abandoned and is posted again.
[[nodiscard]] bool wait_for(Pending& pending);

}  // namespace tovrin::webhost::runtime
