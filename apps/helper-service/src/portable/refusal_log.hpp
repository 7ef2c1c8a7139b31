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

// The log lines of refused callers. A caller refused again and again must not flood the log and
// push its history out: the first refusal of a path is logged at once, later ones at most once a
// minute per path, each line saying how many refusals it stands for.
class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kPeriod{60};
  // Paths followed one by one; refusals of further paths are counted together.
  static constexpr std::size_t kPaths = 64;

  explicit RefusalLog(LogFn log) : log_(std::move(log)) {}

  void refused(std::string_view caller_path, Clock::time_point now);
  // Writes the counts whose minute is over; the time the next one is due, if any.
  std::optional<Clock::time_point> tick(Clock::time_point now);
  // Writes every count not yet written (the service stops).
  void flush();

 private:
  struct Entry {
    Clock::time_point since;  // of the last line written
    std::uint64_t pending = 0;
  };
  void write(const std::optional<std::string>& path, std::uint64_t count);

  LogFn log_;
  std::map<std::optional<std::string>, Entry> entries_;  // nothing: the paths beyond kPaths
};

}  // namespace tovrin::service
