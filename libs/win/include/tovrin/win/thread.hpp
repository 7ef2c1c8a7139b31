#pragma once

#include <functional>

namespace tovrin::win {

// Runs `body` on a new thread that nobody joins; false (with `body` dropped) when no thread could
// be made. A detached std::thread is avoided on purpose: under MinGW's thread library, detaching
// a thread while it starts or ends was seen to lose the thread now and then, so its work never ran.
[[nodiscard]] bool start_detached(std::move_only_function<void()> body);

}  // namespace tovrin::win
