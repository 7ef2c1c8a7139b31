#pragma once

// The one way we start programs. A tool runs hidden (CREATE_NO_WINDOW), by its absolute path
// given as the application name, inside a job object that kills its whole tree when the job is
// closed; it is waited for at most its deadline, after which the tree is killed and the run
// fails with "<file> did not finish within N seconds". Whatever the tool leaves running when it
// ends is killed too.
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace tovrin::win {

enum class Streams {
  captured,   // standard input the null device, standard output and error read in full
  inherited,  // our own standard handles; only the exit code counts
};

struct ToolCommand {
  std::string program;                                   // absolute path (UTF-8)
  std::vector<std::string> args;                         // each quoted on its own
  std::vector<std::pair<std::string, std::string>> env;  // set on top of our environment
  std::chrono::seconds deadline{60};
  Streams streams = Streams::captured;
};

struct ToolOutput {
  std::uint32_t exit_code = 0;
  std::string out;  // standard output, bytes as written
  std::string err;  // standard error, bytes as written
};

// The error is the system error text of a start that failed, or the deadline's text.
using ToolResult = std::expected<ToolOutput, std::string>;

// The seam between the code that runs tools and process creation.
class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  virtual ToolResult run(const ToolCommand& command) = 0;
};

// Runs tools with CreateProcessW as described above.
class SystemToolRunner : public ToolRunner {
 public:
  ToolResult run(const ToolCommand& command) override;
};

// "<file name of program> did not finish within <seconds> seconds"
std::string deadline_text(std::string_view program, std::chrono::seconds deadline);

// For explorer.exe and browsers, which must outlive us: default creation flags, no job, not
// waited for; the process handles are closed at once. The error is the start error text.
[[nodiscard]] std::expected<void, std::string> start_program(const std::string& program,
                                                             const std::vector<std::string>& args);

}  // namespace tovrin::win
