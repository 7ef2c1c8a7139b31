#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tovrin/core/platform.hpp"

namespace tovrin::simulated {

// A simulated PC behind the Platform interface. Its state (drives, disks, startup entries,
// update and security status, uptime, adapters, DNS, proxy, browsers, installed programs, area
// sizes) comes from a JSON description and changes as operations change it. It can keep that
// state in a file, rewritten atomically after every change.
class SimulatedPlatform : public core::Platform {
 public:
  // The embedded sample PC, which shows a problem in every topic.
  static std::shared_ptr<SimulatedPlatform> sample();
  static std::string_view sample_description();

  [[nodiscard]] static std::expected<std::shared_ptr<SimulatedPlatform>, std::string> from_json(
      std::string_view description);

  // Keeps the state in `file`: read from it when it exists, otherwise taken from `initial`
  // (the sample PC when empty) and written there. Every change rewrites the file atomically.
  [[nodiscard]] static std::expected<std::shared_ptr<SimulatedPlatform>, std::string>
  with_state_file(const std::filesystem::path& file, std::string_view initial = {});

  // The current state as a description that from_json accepts.
  std::string describe() const;

  // --- Platform ---------------------------------------------------------------------------
#define TOVRIN_PLATFORM_OPERATION(result, name, parameters, arguments) \
  [[nodiscard]] result name parameters const override;
#include "tovrin/core/platform_operations.def"
#undef TOVRIN_PLATFORM_OPERATION

  ~SimulatedPlatform() override;

 private:
  struct State;
  SimulatedPlatform();
  std::unique_ptr<State> state_;
};

}  // namespace tovrin::simulated
