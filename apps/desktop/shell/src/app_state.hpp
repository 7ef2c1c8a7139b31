#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "tovrin/actions/journal.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::shell {

// The journal behind the outer lock: the apply, undo and history jobs hold `mutex` for their
// whole run; the journal's own lock guards its connection around each statement.
struct GuardedJournal {
  explicit GuardedJournal(actions::Journal j) : journal(std::move(j)) {}
  std::mutex mutex;
  actions::Journal journal;
};

// Shared by every command; built once by the start-up hook and only read afterwards.
struct AppState {
  std::shared_ptr<const core::Platform> platform;
  std::shared_ptr<GuardedJournal> journal;  // null when journal.db could not be opened
  bool demo = false;                        // true on the simulated PC; reports echo it
};

// Unix seconds; injected so tests can stand at any moment.
using Clock = std::function<std::int64_t()>;
// Whole Unix seconds of a moment; 0 for any moment before 1970, so a clock set back that far
// never records a negative time.
std::int64_t unix_seconds(std::chrono::system_clock::time_point moment);
std::int64_t system_clock_seconds();

}  // namespace tovrin::shell
