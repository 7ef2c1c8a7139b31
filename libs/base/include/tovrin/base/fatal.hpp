#pragma once

#include <string_view>

namespace tovrin::base {

// A broken internal assumption: writes the message to standard error and ends the process at
// once, without unwinding, so no lock is left half-released and no job reports the fault.
[[noreturn]] void fatal(std::string_view message);

}  // namespace tovrin::base
