#pragma once

#include "tool_runner.hpp"

namespace tovrin::service {

// Starts tools with CreateProcessW: the program is found by the system's search for executables
// (the service's own folder first), CREATE_NO_WINDOW, standard input the null device, standard
// output and standard error read in full at the same time.
class SystemToolRunner : public ToolRunner {
 public:
  std::expected<ToolOutput, std::string> run(const ToolCommand& command) override;
};

}  // namespace tovrin::service
