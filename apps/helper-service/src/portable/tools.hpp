#pragma once

// The console tools the service starts (PowerShell, ipconfig), and how long an operation may
// spend on them.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "operations.hpp"
#include "tovrin/base/tools.hpp"
#include "tovrin/protocol/time_limits.hpp"

namespace tovrin::service {

using Clock = std::chrono::steady_clock;

// The text of a step that was not started because its operation's time was up.
inline constexpr std::string_view kOutOfTime = "the operation ran out of time";

// What a tool is run for: a change (or what leads to one), or putting back after a failure.
enum class Phase { change, put_back };

// Where the tools are (absolute paths: nothing is searched for), what runs them, and the time of
// the operation under way.
struct Tools {
  base::ToolRunner& runner;
  std::string powershell;  // <system folder>\WindowsPowerShell\v1.0\powershell.exe
  std::string ipconfig;    // <system folder>\ipconfig.exe
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  Clock::time_point change_until = Clock::time_point::max();
  Clock::time_point put_back_until = Clock::time_point::max();

  // Starts the time of a new operation. One operation must end, answered, well within the app's
  // limit on one call: no change starts later than kChangeTime after the operation began, and
  // putting back what a failure left has until kPutBackTime.
  void begin_operation() {
    auto start = now();
    change_until = start + protocol::kChangeTime;
    put_back_until = start + protocol::kPutBackTime;
  }

  // `deadline`, cut to what is left of the operation's time for `phase`; nothing when it is up.
  [[nodiscard]] std::optional<std::chrono::seconds> deadline(std::chrono::seconds deadline,
                                                             Phase phase) const;
};

// A PowerShell script, its failure (or the operation's time running out) as PlatformError::Os.
[[nodiscard]] PlatformResult<std::string> run_script(Tools& tools, std::string_view script,
                                                     const base::ScriptValues& values,
                                                     Phase phase = Phase::change);

}  // namespace tovrin::service
