#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "operations.hpp"
#include "tool_runner.hpp"

namespace tovrin::service {

using ScriptValues = std::vector<std::pair<std::string, std::string>>;

// Put in front of every script: PowerShell otherwise writes captured output in the console's OEM
// code page, which garbles adapter names beyond ASCII (a Ukrainian "Бездротова мережа").
inline constexpr std::string_view kUtf8Output =
    "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; ";

// powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command <script>. Values
// reach the script only as environment variables, never through its text. A non-zero exit code
// fails with standard error (as UTF-8, trimmed); otherwise standard output comes back.
PlatformResult<std::string> run_powershell(ToolRunner& runner, std::string_view script,
                                           const ScriptValues& values);

}  // namespace tovrin::service
