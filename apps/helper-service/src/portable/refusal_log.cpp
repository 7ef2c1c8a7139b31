#include "refusal_log.hpp"

#include <fmt/format.h>

#include "tovrin/protocol/quoted.hpp"

namespace tovrin::service {

void RefusalLog::write(const std::optional<std::string>& path, std::uint64_t count) {
  std::string who = path ? "rejected caller " + protocol::quoted_text(*path)
                         : std::string("rejected callers of other paths");
  log_(count == 1 ? who : fmt::format("{} ({} times)", who, count));
}

void RefusalLog::refused(std::string_view caller_path, Clock::time_point now) {
  std::optional<std::string> key(caller_path);
  if (!entries_.contains(key) && entries_.size() >= kPaths) key.reset();
  auto [it, added] = entries_.try_emplace(key, Entry{now, 0});
  if (added) return write(key, 1);
  auto& entry = it->second;
  if (now - entry.since >= kPeriod) {
    write(key, entry.pending + 1);
    entry = {now, 0};
    return;
  }
  ++entry.pending;
}

std::optional<RefusalLog::Clock::time_point> RefusalLog::tick(Clock::time_point now) {
  std::optional<Clock::time_point> next;
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto& [key, entry] = *it;
    if (now - entry.since >= kPeriod) {
      if (entry.pending == 0) {
        // A quiet minute: the next refusal of this path is logged at once again.
        it = entries_.erase(it);
        continue;
      }
      write(key, entry.pending);
      entry = {now, 0};
    }
    auto due = entry.since + kPeriod;
    if (!next || due < *next) next = due;
    ++it;
  }
  return next;
}

void RefusalLog::flush() {
  for (auto& [key, entry] : entries_) {
    if (entry.pending > 0) write(key, entry.pending);
  }
  entries_.clear();
}

}  // namespace tovrin::service
