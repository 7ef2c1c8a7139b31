/*
 * Wraps a core::Platform so that tests can script its behaviour per operation and read back a log
 * of calls. Each generated operation goes through forward, where Scripts::enter logs the call as
 * text, holds it at a queued Gate, sleeps any delay and picks a scripted error. With an error, the
 * inner platform is not called at all. Otherwise it is called, and a queued lost reply can still
 * replace its result. Scripts keeps one slot per Op behind one mutex and keeps the log behind a
 * second mutex.
 */
#include "tovrin/testing/scripted_platform.hpp"

#include <fmt/format.h>

#include <deque>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "tovrin/base/ipv4.hpp"
#include "tovrin/base/json.hpp"

namespace tovrin::test_support {
namespace {

using core::PlatformError;
using core::PlatformResult;

std::size_t index(Op op) {
  return static_cast<std::size_t>(op);
}

std::unexpected<PlatformError> fail(PlatformError error) {
  return std::unexpected(std::move(error));
}

// The result of a call carried out underneath, unless its reply is scripted to be lost.
template <class T>
PlatformResult<T> unless_lost(std::optional<PlatformError> lost, PlatformResult<T> result) {
  if (lost) return fail(std::move(*lost));
  return result;
}

// A call's arguments as logged: each one's text, separated by spaces.
std::string arg_text(const std::string& text) {
  return text;
}
std::string arg_text(bool value) {
  return fmt::format("{}", value);
}
std::string arg_text(std::uint16_t number) {
  return fmt::format("{}", number);
}
std::string arg_text(const base::Ipv4& address) {
  return base::format_ipv4(address);
}
template <class E>
  requires std::is_enum_v<E>
std::string arg_text(E value) {
  return std::string(base::enum_name(value));
}
// Lists are logged as compact JSON; for example, {"Ethernet", "Wi-Fi"} becomes
// ["Ethernet","Wi-Fi"].
std::string arg_text(const std::vector<std::string>& names) {
  return base::to_compact_text(base::OrderedJson(names));
}
std::string arg_text(const std::vector<core::DnsSetting>& settings) {
  return base::to_compact_text(protocol::dns_settings_to_json(settings));
}

// The fold adds a space before every argument except the first, so ("HKCU:Run:Chat", false) gives
// "HKCU:Run:Chat false" and no arguments give an empty string.
template <class... Args>
std::string call_text(const Args&... args) {
  std::string out;
  bool first = true;
  ((out += first ? "" : " ", out += arg_text(args), first = false), ...);
  return out;
}

}  // namespace

struct ScriptedPlatform::Scripts {
  static constexpr std::size_t kOps = base::enum_count<Op>();

  // A counted failure is returned to the next `times` calls of its operation and then dropped.
  struct Failure {
    PlatformError error;
    int times;
  };

  // Logs the call, then applies the scripts of its operation: takes the next gate and waits at
  // it, sleeps the delay, and returns the scripted error if there is one. Which error a call
  // gets is decided when it starts, so concurrent calls take scripted failures in call order.
  std::optional<PlatformError> enter(Op op, std::string args);
  // The lost reply scripted for the call of `op` that has just been carried out, if any.
  std::optional<PlatformError> lost_reply(Op op);

  std::mutex mutex;
  std::array<std::deque<Failure>, kOps> next;
  std::array<std::optional<PlatformError>, kOps> always;
  // Failures tied to an exact argument text; when several match, the last one added wins.
  std::array<std::vector<std::pair<std::string, PlatformError>>, kOps> when;
  // Each gate holds exactly one call, and gates are taken in queue order.
  std::array<std::deque<std::shared_ptr<Gate>>, kOps> gates;
  // Errors that replace a call's result after the inner platform has already carried the call out.
  std::array<std::deque<PlatformError>, kOps> lost;
  std::array<std::chrono::microseconds, kOps> delays{};

  mutable std::mutex log_mutex;
  std::vector<Call> log;
};

// released_ stays true, so any call that enters after release passes straight through.
void Gate::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  cv_.notify_all();
}

void Gate::wait_entered() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return entered_; });
}

bool Gate::entered() const {
  std::lock_guard lock(mutex_);
  return entered_;
}

// Wakes wait_entered first, then blocks until release. It waits on the gate's own mutex, so the
// platform's locks stay free meanwhile.
void Gate::enter_and_wait() {
  std::unique_lock lock(mutex_);
  entered_ = true;
  cv_.notify_all();
  cv_.wait(lock, [&] { return released_; });
}

std::optional<PlatformError> ScriptedPlatform::Scripts::enter(Op op, std::string args) {
  std::shared_ptr<Gate> gate;
  std::chrono::microseconds delay{};
  std::optional<PlatformError> failure;
  {
    std::lock_guard lock(mutex);
    auto i = index(op);
    // Every matching entry overwrites failure, so the last one added wins.
    for (const auto& [when_args, error] : when[i]) {
      if (when_args == args) failure = error;
    }
    if (!gates[i].empty()) {
      gate = std::move(gates[i].front());
      gates[i].pop_front();
    }
    delay = delays[i];
    // An argument-bound failure wins over the counted and standing ones.
    if (!failure && !next[i].empty()) {
      failure = next[i].front().error;
      if (--next[i].front().times == 0) next[i].pop_front();
    } else if (!failure && always[i]) {
      failure = always[i];
    }
  }
  {
    // The call is logged before it waits, so a call held at a gate already shows up in calls().
    std::lock_guard lock(log_mutex);
    log.push_back(Call{op, std::move(args)});
  }
  // The gate wait and the delay run outside both locks, so other calls proceed while this one
  // waits.
  if (gate) gate->enter_and_wait();
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  return failure;
}

std::optional<PlatformError> ScriptedPlatform::Scripts::lost_reply(Op op) {
  std::lock_guard lock(mutex);
  auto& queue = lost[index(op)];
  if (queue.empty()) return std::nullopt;
  auto error = std::move(queue.front());
  queue.pop_front();
  return error;
}

ScriptedPlatform::ScriptedPlatform(std::shared_ptr<const core::Platform> inner)
    : inner_(std::move(inner)), scripts_(std::make_unique<Scripts>()) {}

ScriptedPlatform::~ScriptedPlatform() = default;

// A count of zero or less queues nothing.
void ScriptedPlatform::fail_next(Op op, PlatformError error, int times) {
  if (times <= 0) return;
  std::lock_guard lock(scripts_->mutex);
  scripts_->next[index(op)].push_back(Scripts::Failure{std::move(error), times});
}

void ScriptedPlatform::fail_always(Op op, PlatformError error) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->always[index(op)] = std::move(error);
}

void ScriptedPlatform::fail_when(Op op, std::string args, PlatformError error) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->when[index(op)].emplace_back(std::move(args), std::move(error));
}

void ScriptedPlatform::lose_reply_next(Op op, PlatformError error) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->lost[index(op)].push_back(std::move(error));
}

void ScriptedPlatform::gate_next(Op op, std::shared_ptr<Gate> gate) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->gates[index(op)].push_back(std::move(gate));
}

void ScriptedPlatform::set_delay(Op op, std::chrono::microseconds delay) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->delays[index(op)] = delay;
}

// Leaves the call log alone; clear_calls empties that separately.
void ScriptedPlatform::clear_scripts() {
  std::lock_guard lock(scripts_->mutex);
  for (auto& queue : scripts_->next) queue.clear();
  for (auto& error : scripts_->always) error.reset();
  for (auto& list : scripts_->when) list.clear();
  for (auto& queue : scripts_->gates) queue.clear();
  for (auto& queue : scripts_->lost) queue.clear();
  scripts_->delays.fill(std::chrono::microseconds{0});
}

// Returns a copy taken under the log lock, so readers never see the log while another call is
// appending to it.
std::vector<Call> ScriptedPlatform::calls() const {
  std::lock_guard lock(scripts_->log_mutex);
  return scripts_->log;
}

std::vector<Call> ScriptedPlatform::calls_of(Op op) const {
  std::lock_guard lock(scripts_->log_mutex);
  std::vector<Call> out;
  for (const auto& call : scripts_->log) {
    if (call.op == op) out.push_back(call);
  }
  return out;
}

void ScriptedPlatform::clear_calls() {
  std::lock_guard lock(scripts_->log_mutex);
  scripts_->log.clear();
}

// --- Platform operations: log and script, then forward --------------------------------------

template <class Work>
auto ScriptedPlatform::forward(Op op, std::string args, Work&& work) const -> decltype(work()) {
  auto error = scripts_->enter(op, std::move(args));
  if constexpr (std::is_same_v<decltype(work()), bool>) {
    // helper_available, which cannot fail: a scripted failure answers that no helper is there.
    if (error) return false;
    return work();
  } else {
    // A scripted error returns before work runs, so the inner platform's state is untouched.
    if (error) return fail(std::move(*error));
    auto result = work();
    // The work has already been carried out; a queued lost reply only changes what the caller
    // sees.
    return unless_lost(scripts_->lost_reply(op), std::move(result));
  }
}

// Defines each operation listed in platform_operations.def: its arguments are logged through
// call_text, and the same arguments are forwarded to inner_.
#define TOVRIN_PLATFORM_OPERATION(result, name, parameters, arguments)                     \
  result ScriptedPlatform::name parameters const {                                         \
    return forward(Op::name, call_text arguments, [&] { return inner_->name arguments; }); \
  }
#include "tovrin/core/platform_operations.def"
#undef TOVRIN_PLATFORM_OPERATION

}  // namespace tovrin::test_support
