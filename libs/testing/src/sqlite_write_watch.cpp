#include "tovrin/testing/sqlite_write_watch.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace tovrin::test_support {
namespace {

std::mutex watch_mutex;
std::shared_ptr<std::function<void()>> current_watch;

// SQLITE_TRACE_STMT comes when a statement first begins running, before it has changed
// anything, and again (with a "--" comment for text) as each trigger it fires starts; the
// statement's read-only flag tells writes from reads.
int on_trace(unsigned type, void*, void* statement, void* text) {
  if (type != SQLITE_TRACE_STMT) return 0;
  const char* sql = static_cast<const char*>(text);
  if (sql && sql[0] == '-' && sql[1] == '-') return 0;
  if (sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(statement))) return 0;
  std::shared_ptr<std::function<void()>> watch;
  {
    std::lock_guard lock(watch_mutex);
    watch = current_watch;
  }
  if (watch) (*watch)();
  return 0;
}

int trace_connection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  return sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_trace, nullptr);
}

// Every connection gets the trace when it opens, so a watch made later still sees its writes.
const bool registered = [] {
  if (sqlite3_auto_extension(reinterpret_cast<void (*)()>(trace_connection)) != SQLITE_OK) {
    std::fputs("cannot watch SQLite writes\n", stderr);
    std::abort();
  }
  return true;
}();

}  // namespace

SqliteWriteWatch::SqliteWriteWatch(std::function<void()> before_write) {
  (void)registered;
  std::lock_guard lock(watch_mutex);
  if (current_watch) {
    std::fputs("one SqliteWriteWatch at a time\n", stderr);
    std::abort();
  }
  current_watch = std::make_shared<std::function<void()>>(std::move(before_write));
}

SqliteWriteWatch::~SqliteWriteWatch() {
  std::lock_guard lock(watch_mutex);
  current_watch.reset();
}

}  // namespace tovrin::test_support
