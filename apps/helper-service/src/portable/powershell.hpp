#pragma once

#include <string>
#include <string_view>

#include "operations.hpp"
#include "tool_runner.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/win/powershell.hpp"

namespace tovrin::service {

using win::kUtf8Output;
using win::ScriptValues;

// A PowerShell script run by the shared win::run_powershell, its failure as PlatformError::Os.
[[nodiscard]] inline PlatformResult<std::string> run_script(ToolRunner& runner,
                                                            std::string_view script,
                                                            const ScriptValues& values) {
  TOVRIN_TRY_WRAP(out, PlatformError::os, win::run_powershell(runner, script, values));
  return std::move(*out);
}

}  // namespace tovrin::service
