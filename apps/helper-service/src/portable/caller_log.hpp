#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "connection.hpp"
#include "log_text.hpp"

namespace tovrin::service {

// The log lines written for callers: for callers that are not allowed, and for every request of
// allowed ones, rejected or served. No caller, however fast it calls, may flood the log and push
// its history out:
// - a caller that is not allowed: its first refusal at once, later ones at most one line a
//   minute, saying how many refusals it stands for;
// - an allowed caller: kBurst lines at once (more than applying and undoing a batch of fixes
//   takes), then one more each minute; lines beyond that are counted, and one line a minute gives
//   their number and the last of them.
// Callers are told apart by their path, without ASCII case as the caller check compares them.
// Each line is escaped and cut to kLineLimit bytes, so what one request writes is bounded too.
class CallerLog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kPeriod{60};
  static constexpr std::uint32_t kBurst = 64;
  static constexpr std::size_t kLineLimit = 1024;
  // Paths followed one by one, for each of the two kinds of caller; further paths are counted
  // together. Few: only the app's own programs are allowed, and a program of the user that copies
  // itself to ever new paths to be refused must not earn a line a minute for each copy.
  static constexpr std::size_t kPaths = 8;

  explicit CallerLog(LogFn log) : log_(std::move(log)) {}

  // A caller that is not allowed.
  void refused(std::string_view caller_path, Clock::time_point now);
  // The log line of a request of an allowed caller. A line that stands for several names the
  // caller and says how many, with the last one's line.
  void answered(std::string_view caller_path, std::string_view line, Clock::time_point now);
  // Writes the counts that are due; the time the next one is, if any.
  std::optional<Clock::time_point> tick(Clock::time_point now);
  // Writes every count not yet written (the service stops).
  void flush();

 private:
  enum class Kind { refused, answered };
  struct Key {
    Kind kind;
    std::optional<std::string> path;  // without ASCII case; nothing: the paths beyond kPaths
    auto operator<=>(const Key&) const = default;
  };
  struct Entry {
    std::string path;         // as the caller's first line showed it
    std::uint32_t lines;      // the lines it may write now
    Clock::time_point since;  // when it began to earn the next one
    std::uint64_t pending = 0;
    LogCut last;  // the last line not written, cut once to kLineLimit
  };
  void add(Kind kind, std::string_view path, LogCut line, Clock::time_point now);
  // Earns back what the minutes since brought; true when the entry is as new (nothing owed).
  bool refill(const Key& key, Entry& entry, Clock::time_point now) const;
  void write(const Key& key, Entry& entry, Clock::time_point now);
  static std::uint32_t burst(Kind kind) { return kind == Kind::refused ? 1 : kBurst; }

  LogFn log_;
  std::map<Key, Entry> entries_;
};

}  // namespace tovrin::service
