#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/base/enum_names.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::test_support {

// The platform operations, in the interface's order; the names are the operations' names.
enum class Op {
#define TOVRIN_PLATFORM_OPERATION(result, name, parameters, arguments) name,
#include "tovrin/core/platform_operations.def"
#undef TOVRIN_PLATFORM_OPERATION
};

// One logged call: the operation and its arguments as compact text ("" when it has none),
// e.g. {Op::set_startup_enabled, "HKCU:Run:Spotify false"}.
struct Call {
  Op op;
  std::string args;
  friend bool operator==(const Call&, const Call&) = default;
};

// A latch: a call that meets it signals `entered` and then waits until `release`.
class Gate {
 public:
  void release();
  void wait_entered();  // blocks until a call has reached the gate
  bool entered() const;

  // Used by the platform.
  void enter_and_wait();

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool entered_ = false;
  bool released_ = false;
};

// A Platform that forwards every call to another one, after logging it and applying the test's
// scripts: scripted failures, gates that hold a call until released, delays. Scripts are
// checked when a call starts, before the platform underneath sees it, so a scripted failure
// changes nothing. Each has its own lock, never held while a call waits at a gate or sleeps, so
// scripted calls do not hold up other threads.
class ScriptedPlatform : public core::Platform {
 public:
  explicit ScriptedPlatform(std::shared_ptr<const core::Platform> inner);
  ~ScriptedPlatform() override;

  // The next `times` calls of `op` fail with `error`.
  void fail_next(Op op, core::PlatformError error, int times = 1);
  // Every call of `op` fails with `error` until clear_scripts().
  void fail_always(Op op, core::PlatformError error);
  // Every call of `op` whose logged arguments equal `args` fails with `error`.
  void fail_when(Op op, std::string args, core::PlatformError error);
  // The next call of `op` is carried out underneath and then answers `error`, as a change whose
  // reply was lost after it was made. Privileged operations only (those of the helper service).
  void lose_reply_next(Op op, core::PlatformError error);
  // The next call of `op` stops at `gate` before it does its work.
  void gate_next(Op op, std::shared_ptr<Gate> gate);
  // Every call of `op` sleeps this long before its work (benchmarks).
  void set_delay(Op op, std::chrono::microseconds delay);
  void clear_scripts();

  // The log of every call so far, in call order (calls from several threads interleave).
  std::vector<Call> calls() const;
  std::vector<Call> calls_of(Op op) const;
  void clear_calls();

  // --- Platform ---------------------------------------------------------------------------
#define TOVRIN_PLATFORM_OPERATION(result, name, parameters, arguments) \
  [[nodiscard]] result name parameters const override;
#include "tovrin/core/platform_operations.def"
#undef TOVRIN_PLATFORM_OPERATION

 private:
  struct Scripts;
  // Logs the call and applies its operation's scripts, then carries out `work` underneath unless
  // a scripted failure answers instead.
  template <class Work>
  auto forward(Op op, std::string args, Work&& work) const -> decltype(work());

  std::shared_ptr<const core::Platform> inner_;
  std::unique_ptr<Scripts> scripts_;
};

}  // namespace tovrin::test_support

namespace tovrin::base {
template <>
struct EnumNames<test_support::Op> {
  static constexpr std::array names{
#define TOVRIN_PLATFORM_OPERATION(result, name, parameters, arguments) std::string_view(#name),
#include "tovrin/core/platform_operations.def"
#undef TOVRIN_PLATFORM_OPERATION
  };
};
}  // namespace tovrin::base
