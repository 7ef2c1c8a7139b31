/*
 * Implements the simulated platform's test scripts and its call log. Each operation gets its own
 * queue of counted failures, standing failure, argument-matched failures, queue of gates and
 * delay, stored in arrays indexed by the operation's enum value. The platform's scripting methods
 * fill these under the script mutex, and Scripts::enter consumes them as each call starts. A Gate
 * lets a test hold a call partway through and then let it go. The log is kept under its own mutex,
 * so reading or clearing it never waits on script changes.
 */
#include "scripts.hpp"

#include <thread>

namespace tovrin::simulated {
namespace {

std::size_t index(Op op) {
  return static_cast<std::size_t>(op);
}

}  // namespace

// Release is permanent: a call that reaches enter_and_wait after this returns at once.
void Gate::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  cv_.notify_all();
}

// Blocks the test until some call has reached enter_and_wait, which may already have happened.
void Gate::wait_entered() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return entered_; });
}

bool Gate::entered() const {
  std::lock_guard lock(mutex_);
  return entered_;
}

void Gate::enter_and_wait() {
  std::unique_lock lock(mutex_);
  // entered_ is set and waiters are woken before this call waits, so a test blocked in
  // wait_entered wakes while the call is still held here.
  entered_ = true;
  cv_.notify_all();
  cv_.wait(lock, [&] { return released_; });
}

std::optional<core::PlatformError> SimulatedPlatform::Scripts::enter(Op op, std::string args) {
  std::shared_ptr<Gate> gate;
  std::chrono::microseconds delay{};
  std::optional<core::PlatformError> failure;
  {
    std::lock_guard lock(mutex);
    auto i = index(op);
    // All entries are scanned, so when several share the same args, the one registered last wins.
    for (const auto& [when_args, error] : when[i]) {
      if (when_args == args) failure = error;
    }
    // Each queued gate holds exactly one call and is then gone.
    if (!gates[i].empty()) {
      gate = std::move(gates[i].front());
      gates[i].pop_front();
    }
    delay = delays[i];
    // An argument-bound failure wins over the counted and standing ones.
    if (!failure && !next[i].empty()) {
      failure = next[i].front().error;
      // For example, fail_next(op, e, 2) fails the next two calls that have no argument-bound
      // failure, after which the entry is popped.
      if (--next[i].front().times == 0) next[i].pop_front();
    } else if (!failure && always[i]) {
      failure = always[i];
    }
  }
  {
    std::lock_guard lock(log_mutex);
    log.push_back(Call{op, std::move(args)});
  }
  // Both locks are released by now, so a held or sleeping call does not block scripting or
  // logging.
  if (gate) gate->enter_and_wait();
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  return failure;
}

void SimulatedPlatform::fail_next(Op op, core::PlatformError error, int times) {
  // Ignoring non-positive counts means every queued entry has times >= 1, so the decrement in
  // enter always reaches zero.
  if (times <= 0) return;
  std::lock_guard lock(scripts_->mutex);
  scripts_->next[index(op)].push_back(Scripts::Failure{std::move(error), times});
}

void SimulatedPlatform::fail_always(Op op, core::PlatformError error) {
  std::lock_guard lock(scripts_->mutex);
  // Replaces any earlier standing error for this operation.
  scripts_->always[index(op)] = std::move(error);
}

void SimulatedPlatform::fail_when(Op op, std::string args, core::PlatformError error) {
  std::lock_guard lock(scripts_->mutex);
  // Never consumed; it stays until clear_scripts.
  scripts_->when[index(op)].emplace_back(std::move(args), std::move(error));
}

void SimulatedPlatform::gate_next(Op op, std::shared_ptr<Gate> gate) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->gates[index(op)].push_back(std::move(gate));
}

void SimulatedPlatform::set_delay(Op op, std::chrono::microseconds delay) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->delays[index(op)] = delay;
}

void SimulatedPlatform::clear_scripts() {
  std::lock_guard lock(scripts_->mutex);
  for (auto& queue : scripts_->next) queue.clear();
  for (auto& error : scripts_->always) error.reset();
  for (auto& list : scripts_->when) list.clear();
  for (auto& queue : scripts_->gates) queue.clear();
  // The call log is untouched; clear_calls empties it.
  scripts_->delays.fill(std::chrono::microseconds{0});
}

std::vector<Call> SimulatedPlatform::calls() const {
  std::lock_guard lock(scripts_->log_mutex);
  // Returns a copy, so the caller can inspect it while other calls keep logging.
  return scripts_->log;
}

std::vector<Call> SimulatedPlatform::calls_of(Op op) const {
  std::lock_guard lock(scripts_->log_mutex);
  std::vector<Call> out;
  for (const auto& call : scripts_->log) {
    if (call.op == op) out.push_back(call);
  }
  return out;
}

void SimulatedPlatform::clear_calls() {
  std::lock_guard lock(scripts_->log_mutex);
  scripts_->log.clear();
}

}  // namespace tovrin::simulated
