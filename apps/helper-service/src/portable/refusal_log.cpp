/*
 * Throttles refusal log lines per key of kind and caller path in entries_. add logs a key's first
 * refusal at once and then counts repeats in pending; it writes one summary line when a refusal
 * arrives after kPeriod has passed. tick writes the summaries whose period is over, forgets quiet
 * keys and returns the earliest next due time. flush writes all pending counts and forgets every
 * key.
 */
#include "refusal_log.hpp"

#include <fmt/format.h>

#include "tovrin/protocol/quoted.hpp"

namespace tovrin::service {

void RefusalLog::write(const Key& key, const Entry& entry, std::uint64_t count) {
  const auto& path = key.path;
  if (key.kind == Kind::request) {
    // A single rejected request is logged as its own line.
    if (count == 1) return log_(entry.last);
    std::string who =
        path ? "caller " + protocol::quoted_text(*path) : std::string("callers of other paths");
    return log_(fmt::format("rejected {} requests of {}, the last: {}", count, who, entry.last));
  }
  std::string who = path ? "rejected caller " + protocol::quoted_text(*path)
                         : std::string("rejected callers of other paths");
  // Three refusals give "rejected caller "X" (3 times)".
  log_(count == 1 ? who : fmt::format("{} ({} times)", who, count));
}

void RefusalLog::refused(std::string_view caller_path, Clock::time_point now) {
  add({Kind::caller, std::string(caller_path)}, {}, now);
}

void RefusalLog::rejected(std::string_view caller_path, std::string line, Clock::time_point now) {
  add({Kind::request, std::string(caller_path)}, std::move(line), now);
}

void RefusalLog::add(Key key, std::string line, Clock::time_point now) {
  // Once entries_ holds kPaths keys, of both kinds together, a new path falls into its kind's
  // pathless key, which may already exist.
  if (!entries_.contains(key) && entries_.size() >= kPaths) key.path.reset();
  auto [it, added] = entries_.try_emplace(std::move(key), Entry{now, 0, {}});
  auto& entry = it->second;
  entry.last = std::move(line);
  if (added) return write(it->first, entry, 1);
  // The count includes this refusal: four pending plus this one is written as 5.
  if (now - entry.since >= kPeriod) {
    write(it->first, entry, entry.pending + 1);
    entry.since = now;
    entry.pending = 0;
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
      write(key, entry, entry.pending);
      entry.since = now;
      entry.pending = 0;
    }
    // Each remaining entry is due one period after its last line; next keeps the earliest.
    auto due = entry.since + kPeriod;
    if (!next || due < *next) next = due;
    ++it;
  }
  return next;
}

void RefusalLog::flush() {
  for (auto& [key, entry] : entries_) {
    if (entry.pending > 0) write(key, entry, entry.pending);
  }
  entries_.clear();
}

}  // namespace tovrin::service
