#pragma once

#include "app_state.hpp"
#include "tovrin/webhost/app.hpp"

namespace tovrin::shell {

// The one handler of the page's commands (names compared exactly). Reads each call's
// arguments in the commands' order, then runs preview_fix, open_website, open_system_page and
// restart_computer on the UI thread, and every other command as one background job that emits
// its progress events and settles the call. Answers false for any other name, leaving the call
// to the host, which rejects it as not found. `clock` dates fixes and the undo window.
bool command_router(webhost::App& app, webhost::Invocation& call, const Clock& clock);

}  // namespace tovrin::shell
