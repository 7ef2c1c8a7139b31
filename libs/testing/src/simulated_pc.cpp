/*
 * Builds ScriptedPlatform wrappers around simulated::SimulatedPlatform so that tests can script
 * failures on top of a simulated machine. Each factory makes the simulated platform and, when that
 * succeeds, wraps it.
 */
#include "tovrin/testing/simulated_pc.hpp"

#include <utility>

#include "tovrin/base/result.hpp"

namespace tovrin::test_support {
namespace {

[[nodiscard]] std::expected<std::shared_ptr<ScriptedPc>, std::string> scripted(
    std::expected<std::shared_ptr<simulated::SimulatedPlatform>, std::string> pc) {
  TOVRIN_TRY_VOID(pc);
  return std::make_shared<ScriptedPc>(std::move(*pc));
}

}  // namespace

// The base is constructed first, so it copies pc as its forwarding target before pc_ takes it.
// describe then reaches the simulated platform directly through pc_.
ScriptedPc::ScriptedPc(std::shared_ptr<simulated::SimulatedPlatform> pc)
    : ScriptedPlatform(pc), pc_(std::move(pc)) {}

std::shared_ptr<ScriptedPc> ScriptedPc::sample() {
  return std::make_shared<ScriptedPc>(simulated::SimulatedPlatform::sample());
}

std::string_view ScriptedPc::sample_description() {
  return simulated::SimulatedPlatform::sample_description();
}

std::expected<std::shared_ptr<ScriptedPc>, std::string> ScriptedPc::from_json(
    std::string_view description) {
  return scripted(simulated::SimulatedPlatform::from_json(description));
}

std::expected<std::shared_ptr<ScriptedPc>, std::string> ScriptedPc::with_state_file(
    const std::filesystem::path& file, std::string_view initial) {
  return scripted(simulated::SimulatedPlatform::with_state_file(file, initial));
}

std::string ScriptedPc::describe() const {
  return pc_->describe();
}

}  // namespace tovrin::test_support
