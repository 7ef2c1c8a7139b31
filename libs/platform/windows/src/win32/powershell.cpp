/*
 * Runs a script through powershell.exe with -NoProfile, -NonInteractive, -ExecutionPolicy Bypass
 * and -Command, returning its standard output as raw bytes; failing to start, or a non-zero exit,
 * becomes an Os error.
 */
#include "powershell.hpp"

#include "process.hpp"
#include "tovrin/base/unicode.hpp"
#include "win32_text.hpp"

namespace tovrin::platform_windows {

core::PlatformResult<std::string> run_powershell(std::string_view script) {
  auto run =
      run_tool_captured(L"powershell.exe", {L"-NoProfile", L"-NonInteractive", L"-ExecutionPolicy",
                                            L"Bypass", L"-Command", to_wide(script)});
  if (!run) return std::unexpected(core::PlatformError::os(run.error()));
  if (run->exit_code != 0) {
    // The error text is standard error, decoded lossily from UTF-8 and trimmed; the exit code
    // itself is not reported.
    return std::unexpected(core::PlatformError::os(base::trim_unicode(base::utf8_lossy(run->err))));
  }
  return std::move(run->out);
}

}  // namespace tovrin::platform_windows
