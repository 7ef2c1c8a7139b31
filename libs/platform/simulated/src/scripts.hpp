#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "tovrin/simulated/simulated_platform.hpp"

namespace tovrin::simulated {

// Test scripts and the call log. Each has its own lock, never held while a call waits at a gate
// or sleeps, so scripted calls do not hold up other threads.
struct SimulatedPlatform::Scripts {
  static constexpr std::size_t kOps = base::enum_count<Op>();

  struct Failure {
    core::PlatformError error;
    int times;
  };

  // Logs the call, then applies the scripts of its operation: takes the next gate and waits at
  // it, sleeps the delay, and returns the scripted error if there is one. Which error a call
  // gets is decided when it starts, so concurrent calls take scripted failures in call order.
  std::optional<core::PlatformError> enter(Op op, std::string args);

  std::mutex mutex;
  std::array<std::deque<Failure>, kOps> next;
  std::array<std::optional<core::PlatformError>, kOps> always;
  std::array<std::vector<std::pair<std::string, core::PlatformError>>, kOps> when;
  std::array<std::deque<std::shared_ptr<Gate>>, kOps> gates;
  std::array<std::chrono::microseconds, kOps> delays{};

  mutable std::mutex log_mutex;
  std::vector<Call> log;
};

}  // namespace tovrin::simulated
