#pragma once

// Runs one of our fixed PowerShell scripts. Scripts take no input: nothing is ever pasted into
// their text.
#include <string>
#include <string_view>

#include "tovrin/core/platform_error.hpp"

namespace tovrin::platform_windows {

// The script's standard output, or Os with the start error text, or (for a non-zero exit code)
// with its standard error decoded and trimmed.
core::PlatformResult<std::string> run_powershell(std::string_view script);

}  // namespace tovrin::platform_windows
