#pragma once

// What this process is given by the system: its environment and its own executable.
#include <optional>
#include <string>

namespace tovrin::win {

// The value of an environment variable of this process, or nothing when unset.
std::optional<std::wstring> environment_variable(const wchar_t* name);

// The full path of the running executable, or empty when the system cannot tell.
std::wstring own_executable_path();

}  // namespace tovrin::win
