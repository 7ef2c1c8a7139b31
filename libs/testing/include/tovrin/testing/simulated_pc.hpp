#pragma once

// Simulated PCs for the test programs that link tovrin_testing_pc: the demo PC behind the
// test's scripts and call log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "tovrin/simulated/simulated_platform.hpp"
#include "tovrin/testing/json_fixture.hpp"
#include "tovrin/testing/scripted_platform.hpp"

namespace tovrin::core {
// Failures print as their display text in test output.
inline void PrintTo(const PlatformError& error, std::ostream* os) {
  *os << error.display();
}
}  // namespace tovrin::core

namespace tovrin::test_support {

// A SimulatedPlatform behind a ScriptedPlatform. Every call, the test's own reads included,
// goes through the scripts and the log; describe() reads the state underneath.
class ScriptedPc : public ScriptedPlatform {
 public:
  explicit ScriptedPc(std::shared_ptr<simulated::SimulatedPlatform> pc);

  // As SimulatedPlatform's own.
  static std::shared_ptr<ScriptedPc> sample();
  static std::string_view sample_description();
  [[nodiscard]] static std::expected<std::shared_ptr<ScriptedPc>, std::string> from_json(
      std::string_view description);
  [[nodiscard]] static std::expected<std::shared_ptr<ScriptedPc>, std::string> with_state_file(
      const std::filesystem::path& file, std::string_view initial = {});

  std::string describe() const;
  simulated::SimulatedPlatform& simulated() const { return *pc_; }

 private:
  std::shared_ptr<simulated::SimulatedPlatform> pc_;
};

// A simulated PC from a description that the test knows to be valid.
inline std::shared_ptr<simulated::SimulatedPlatform> simulated_pc_from(
    std::string_view description) {
  auto pc = simulated::SimulatedPlatform::from_json(description);
  if (!pc) {
    ADD_FAILURE() << "description refused: " << pc.error();
    std::abort();
  }
  return *pc;
}

// The same behind the test's scripts; its call log is empty.
inline std::shared_ptr<ScriptedPc> pc_from(std::string_view description) {
  return std::make_shared<ScriptedPc>(simulated_pc_from(description));
}

// The sample PC with its description changed by `edit`.
template <class Edit>
std::shared_ptr<ScriptedPc> sample_pc_with(Edit edit) {
  base::Json description = from_text(ScriptedPc::sample_description());
  edit(description);
  return pc_from(base::to_compact_text(description));
}

}  // namespace tovrin::test_support
