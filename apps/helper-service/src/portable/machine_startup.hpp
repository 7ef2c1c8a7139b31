#pragma once

#include <string>

#include "operations.hpp"

namespace tovrin::service {

// The machine-wide startup entries: values of the Run key, switched through their
// StartupApproved\Run state.
class MachineStartup {
 public:
  virtual ~MachineStartup() = default;
  // Writes the entry's state; NotFound when the Run key has no value of that name.
  [[nodiscard]] virtual PlatformResult<void> set(const std::string& name, bool enabled) = 0;
  // Whether the entry starts with Windows now; NotFound likewise.
  [[nodiscard]] virtual PlatformResult<bool> enabled(const std::string& name) = 0;
};

}  // namespace tovrin::service
