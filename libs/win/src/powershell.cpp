#include "tovrin/win/powershell.hpp"

#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/win/deadlines.hpp"
#include "tovrin/win/system_paths.hpp"

namespace tovrin::win {

ToolCommand powershell_command(std::string_view script, const ScriptValues& values) {
  return ToolCommand{powershell_program(),
                     {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                      std::string(kUtf8Output) + std::string(script)},
                     values,
                     deadlines::powershell,
                     Streams::captured};
}

std::expected<std::string, std::string> run_powershell(ToolRunner& runner, std::string_view script,
                                                       const ScriptValues& values) {
  TOVRIN_TRY(run, runner.run(powershell_command(script, values)));
  if (run->exit_code != 0) return std::unexpected(base::trim_unicode(base::utf8_lossy(run->err)));
  return std::move(run->out);
}

}  // namespace tovrin::win
