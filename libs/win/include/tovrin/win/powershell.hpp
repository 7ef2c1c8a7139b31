#pragma once

// The one way we run a PowerShell script, for the app and the service alike.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin/win/child_process.hpp"

namespace tovrin::win {

using ScriptValues = std::vector<std::pair<std::string, std::string>>;

// Put in front of every script: PowerShell otherwise writes captured output in the console's OEM
// code page, which garbles names beyond ASCII (a Ukrainian "Бездротова мережа", an antivirus or
// disk named in Cyrillic).
inline constexpr std::string_view kUtf8Output =
    "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; ";

// <system folder>\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive
// -ExecutionPolicy Bypass -Command <kUtf8Output + script>, under the PowerShell deadline. Values
// reach the script only as environment variables, never through its text.
ToolCommand powershell_command(std::string_view script, const ScriptValues& values);

// The script's standard output; or the start error or deadline text; or, for a non-zero exit
// code, its standard error decoded as UTF-8 and trimmed (possibly empty).
[[nodiscard]] std::expected<std::string, std::string> run_powershell(
    ToolRunner& runner, std::string_view script, const ScriptValues& values = {});

}  // namespace tovrin::win
