#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace tovrin::service {

struct ToolCommand {
  std::string program;                                   // a file name found by the system's search
  std::vector<std::string> args;                         // each quoted on its own
  std::vector<std::pair<std::string, std::string>> env;  // added to the service's environment
};

struct ToolOutput {
  std::uint32_t exit_code = 0;
  std::string out;  // standard output, whole
  std::string err;  // standard error, whole
};

// Starts console tools: hidden (no window), standard input empty, both outputs captured in full,
// waited for without a time limit. The seam between the operations and process creation.
class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  // The error is the system error text of a start that failed.
  virtual std::expected<ToolOutput, std::string> run(const ToolCommand& command) = 0;
};

}  // namespace tovrin::service
