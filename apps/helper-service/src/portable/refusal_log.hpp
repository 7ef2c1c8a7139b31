#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "connection.hpp"

namespace tovrin::service {

// The log lines of refusals: of callers that are not allowed, and of request lines an allowed
// caller sent that were rejected. A caller refused again and again must not flood the log and
// push its history out: the first refusal of a path is logged at once, later ones at most once a
// minute per path and kind, each line saying how many refusals it stands for.
class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kPeriod{60};
  // Paths followed one by one; refusals of further paths are counted together, per kind.
  static constexpr std::size_t kPaths = 64;

  explicit RefusalLog(LogFn log) : log_(std::move(log)) {}

  // A caller that is not allowed.
  void refused(std::string_view caller_path, Clock::time_point now);
  // A request line of an allowed caller that was rejected; `line` is its log line. A line that
  // stands for several names the caller and says how many, with the last one's line.
  void rejected(std::string_view caller_path, std::string line, Clock::time_point now);
  // Writes the counts whose minute is over; the time the next one is due, if any.
  std::optional<Clock::time_point> tick(Clock::time_point now);
  // Writes every count not yet written (the service stops).
  void flush();

 private:
  enum class Kind { caller, request };
  struct Key {
    Kind kind;
    std::optional<std::string> path;  // nothing: the paths beyond kPaths
    auto operator<=>(const Key&) const = default;
  };
  struct Entry {
    Clock::time_point since;  // of the last line written
    std::uint64_t pending = 0;
    std::string last;  // the last rejected request's line
  };
  void add(Key key, std::string line, Clock::time_point now);
  void write(const Key& key, const Entry& entry, std::uint64_t count);

  LogFn log_;
  std::map<Key, Entry> entries_;
};

}  // namespace tovrin::service
