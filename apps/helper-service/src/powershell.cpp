/*
 * Runs a PowerShell script through the ToolRunner, with kUtf8Output put in front of the script
 * text and the values passed as environment variables.
 */
#include "powershell.hpp"

#include "tovrin/base/unicode.hpp"

namespace tovrin::service {

PlatformResult<std::string> run_powershell(ToolRunner& runner, std::string_view script,
                                           const ScriptValues& values) {
  ToolCommand command{"powershell.exe",
                      {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                       std::string(kUtf8Output) + std::string(script)},
                      values};
  auto run = runner.run(command);
  if (!run) return std::unexpected(PlatformError::os(run.error()));
  // A start that failed returns the runner's text; a non-zero exit returns standard error, made
  // valid UTF-8 and trimmed, and drops standard output.
  if (run->exit_code != 0) {
    return std::unexpected(
        PlatformError::os(std::string(base::trim_ascii(base::utf8_lossy(run->err)))));
  }
  return std::move(run->out);
}

}  // namespace tovrin::service
