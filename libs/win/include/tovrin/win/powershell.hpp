#pragma once

// The one way we run a PowerShell script, for the app and the service alike: the system's own
// powershell.exe with the command line of base::powershell_command.
#include <expected>
#include <string>
#include <string_view>

#include "tovrin/win/child_process.hpp"

namespace tovrin::win {

// base::powershell_command for <system folder>\WindowsPowerShell\v1.0\powershell.exe.
base::ToolCommand powershell_command(std::string_view script, const base::ScriptValues& values);

// base::run_powershell of that command.
[[nodiscard]] std::expected<std::string, std::string> run_powershell(
    base::ToolRunner& runner, std::string_view script, const base::ScriptValues& values = {});

}  // namespace tovrin::win
