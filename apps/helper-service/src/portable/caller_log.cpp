/*
 * Limits the log lines of callers with one bucket of lines per caller path and kind. add keys an
 * entry by the ASCII-folded path, or by the shared path-less key once kPaths paths of that kind
 * are followed. It then counts the line as pending and writes it if the bucket has a line. tick
 * earns lines back, writes pending counts as they come due, drops idle entries and answers the
 * next due time; flush writes whatever remains.
 */
#include "caller_log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "tovrin/protocol/quoted.hpp"

namespace tovrin::service {
namespace {

// Only A to Z are folded; other bytes, including those of non-ASCII characters, stay as they are.
std::string ascii_folded(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

}  // namespace

void CallerLog::refused(std::string_view caller_path, Clock::time_point now) {
  add(Kind::refused, caller_path, {}, now);
}

void CallerLog::answered(std::string_view caller_path, std::string_view line,
                         Clock::time_point now) {
  add(Kind::answered, caller_path, cut_log_text(line, kLineLimit), now);
}

bool CallerLog::refill(const Key& key, Entry& entry, Clock::time_point now) const {
  const auto full = burst(key.kind);
  // E.g. an answered entry at 62 lines with since at t, refilled at t+150s: two periods are
  // earned, lines become 64 and since becomes t+120s, and the loop stops once full.
  while (entry.lines < full && now - entry.since >= kPeriod) {
    ++entry.lines;
    entry.since += kPeriod;
  }
  return entry.lines == full && entry.pending == 0;
}

void CallerLog::add(Kind kind, std::string_view path, LogCut line, Clock::time_point now) {
  Key key{kind, ascii_folded(path)};
  if (!entries_.contains(key)) {
    auto followed = std::count_if(entries_.begin(), entries_.end(), [kind](const auto& each) {
      return each.first.kind == kind && each.first.path;
    });
    // A new path beyond kPaths of its kind shares the path-less entry; paths already followed keep
    // their own.
    if (static_cast<std::size_t>(followed) >= kPaths) key.path.reset();
  }
  auto [it, added] =
      entries_.try_emplace(std::move(key), Entry{std::string(path), burst(kind), now});
  auto& entry = it->second;
  refill(it->first, entry, now);
  ++entry.pending;
  entry.last = std::move(line);
  // With no line to spend, the line waits in last and pending counts it until tick finds a line
  // for it.
  if (entry.lines > 0) write(it->first, entry, now);
}

void CallerLog::write(const Key& key, Entry& entry, Clock::time_point now) {
  // A full bucket has stopped earning, so earning the next line starts from now.
  if (entry.lines == burst(key.kind)) entry.since = now;
  if (entry.lines > 0) --entry.lines;
  const auto count = std::exchange(entry.pending, 0);
  const auto& path = key.path;
  // Cut once: what a line leaves out is counted with what its request's line left out already.
  LogCut line;
  if (key.kind == Kind::answered) {
    std::string who = path ? "caller " + protocol::quoted_text(entry.path)
                           : std::string("callers of other paths");
    if (count == 1) {
      line = entry.last;
    } else {
      line = cut_log_text(fmt::format("{} requests of {} not logged one by one, the last: {}",
                                      count, who, entry.last.kept),
                          kLineLimit);
      line.left_out += entry.last.left_out;
    }
  } else {
    std::string who = path ? "rejected caller " + protocol::quoted_text(entry.path)
                           : std::string("rejected callers of other paths");
    line = cut_log_text(count == 1 ? who : fmt::format("{} ({} times)", who, count), kLineLimit);
  }
  log_(with_cut_note(line));
}

std::optional<CallerLog::Clock::time_point> CallerLog::tick(Clock::time_point now) {
  std::optional<Clock::time_point> next;
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto& [key, entry] = *it;
    if (refill(key, entry, now)) {
      // As new: the caller's next line is written at once again.
      it = entries_.erase(it);
      continue;
    }
    if (entry.pending > 0 && entry.lines > 0) write(key, entry, now);
    auto due = entry.since + kPeriod;
    if (!next || due < *next) next = due;
    ++it;
  }
  return next;
}

void CallerLog::flush() {
  for (auto& [key, entry] : entries_) {
    // Pending lines are written even when the bucket is empty; the time passed only sets since on
    // entries cleared next.
    if (entry.pending > 0) write(key, entry, Clock::time_point{});
  }
  entries_.clear();
}

}  // namespace tovrin::service
