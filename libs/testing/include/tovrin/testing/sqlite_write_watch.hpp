#pragma once

#include <functional>

namespace tovrin::test_support {

// Runs `before_write` right before every SQLite statement that writes (one that is not
// read-only), on the thread that steps it, while the watch exists. Covers every connection the
// test program opens, those opened before the watch included, so a crash test can stop the
// process between two writes of code that keeps its connection to itself (the journal).
// One watch at a time.
class SqliteWriteWatch {
 public:
  explicit SqliteWriteWatch(std::function<void()> before_write);
  ~SqliteWriteWatch();
  SqliteWriteWatch(const SqliteWriteWatch&) = delete;
  SqliteWriteWatch& operator=(const SqliteWriteWatch&) = delete;
};

}  // namespace tovrin::test_support
