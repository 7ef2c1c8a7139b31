#pragma once

// The one way we start programs. A tool runs hidden (CREATE_NO_WINDOW), by its absolute path
// given as the application name, inside a job object that kills its whole tree when the job is
// closed; it is waited for at most its deadline, after which the tree is killed and the run
// fails with "<file> did not finish within N seconds". Whatever the tool leaves running when it
// ends is killed too. Of each captured stream only the first base::kCaptureLimit bytes are kept.
#include <expected>
#include <string>
#include <vector>

#include "tovrin/base/tools.hpp"

namespace tovrin::win {

// Runs tools with CreateProcessW as described above.
class SystemToolRunner : public base::ToolRunner {
 public:
  base::ToolResult run(const base::ToolCommand& command) override;
};

// For explorer.exe and browsers, which must outlive us: default creation flags, no job, not
// waited for; the process handles are closed at once. The error is the start error text.
[[nodiscard]] std::expected<void, std::string> start_program(const std::string& program,
                                                             const std::vector<std::string>& args);

}  // namespace tovrin::win
