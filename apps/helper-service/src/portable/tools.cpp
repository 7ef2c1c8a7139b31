/*
 * Cuts a tool's deadline to what remains of the current operation's time for a phase, and runs
 * PowerShell scripts under that cut deadline, turning time that is up or a failed run into an Os
 * error.
 */
#include "tools.hpp"

#include "tovrin/base/result.hpp"

namespace tovrin::service {

std::optional<std::chrono::seconds> Tools::deadline(std::chrono::seconds deadline,
                                                    Phase phase) const {
  auto until = phase == Phase::change ? change_until : put_back_until;
  // max means begin_operation has not set this phase's end, so the tool's own deadline stands
  // uncut.
  if (until == Clock::time_point::max()) return deadline;
  // Flooring drops partial seconds: 2.9 s left gives 2 s, and 0.9 s left gives zero, which counts
  // as time up.
  auto left = std::chrono::floor<std::chrono::seconds>(until - now());
  if (left <= std::chrono::seconds::zero()) return std::nullopt;
  return std::min(deadline, left);
}

PlatformResult<std::string> run_script(Tools& tools, std::string_view script,
                                       const base::ScriptValues& values, Phase phase) {
  auto deadline = tools.deadline(base::deadlines::powershell, phase);
  if (!deadline) return std::unexpected(PlatformError::os(std::string(kOutOfTime)));
  TOVRIN_TRY_WRAP(
      out, PlatformError::os,
      base::run_powershell(tools.runner,
                           base::powershell_command(tools.powershell, script, values, *deadline)));
  return std::move(*out);
}

}  // namespace tovrin::service
