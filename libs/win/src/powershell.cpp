/*
 * Builds PowerShell tool commands that name the powershell.exe found under the system folder, then
 * runs them through the caller's ToolRunner, so a test runner can record the exact command instead
 * of starting a process.
 */
#include "tovrin/win/powershell.hpp"

#include "tovrin/win/system_paths.hpp"

namespace tovrin::win {

base::ToolCommand powershell_command(std::string_view script, const base::ScriptValues& values) {
  return base::powershell_command(powershell_program(), script, values);
}

// The runner is borrowed for this one call; every argument and value goes through
// powershell_command first.
std::expected<std::string, std::string> run_powershell(base::ToolRunner& runner,
                                                       std::string_view script,
                                                       const base::ScriptValues& values) {
  return base::run_powershell(runner, powershell_command(script, values));
}

}  // namespace tovrin::win
