#pragma once

// Runs one of our fixed PowerShell scripts. Scripts take no input: nothing is ever pasted into
// their text.
#include <string>
#include <string_view>

#include "tovrin/base/result.hpp"
#include "tovrin/core/platform_error.hpp"
#include "tovrin/win/powershell.hpp"

namespace tovrin::platform_windows {

// A PowerShell script run by the shared win::run_powershell, its failure as PlatformError::Os.
[[nodiscard]] inline core::PlatformResult<std::string> run_script(base::ToolRunner& runner,
                                                                  std::string_view script) {
  TOVRIN_TRY_WRAP(out, core::PlatformError::os, win::run_powershell(runner, script));
  return std::move(*out);
}

}  // namespace tovrin::platform_windows
