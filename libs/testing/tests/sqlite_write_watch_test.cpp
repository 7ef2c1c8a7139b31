#include "tovrin/testing/sqlite_write_watch.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace tovrin::test_support {
namespace {

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

Connection open_memory() {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  return Connection(db);
}

void run(sqlite3* db, const char* sql) {
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

// A connection opened before the watch (as the journal is, before a test stops it) is watched;
// reads and transaction control are not writes, and a trigger is part of the statement that
// fires it; nothing is called once the watch is gone.
TEST(SqliteWriteWatch, CallsBeforeEveryWritingStatementOnly) {
  auto db = open_memory();
  run(db.get(),
      "CREATE TABLE t (x INTEGER); CREATE TABLE seen (x INTEGER);"
      "CREATE TRIGGER t_seen AFTER INSERT ON t BEGIN INSERT INTO seen VALUES (new.x); END;");
  std::vector<int> changes_seen;
  {
    // The statement about to write has changed nothing yet.
    SqliteWriteWatch watch([&] { changes_seen.push_back(sqlite3_total_changes(db.get())); });
    run(db.get(), "INSERT INTO t VALUES (1);");
    run(db.get(), "SELECT * FROM t;");
    run(db.get(), "BEGIN; INSERT INTO t VALUES (2); UPDATE t SET x = 3 WHERE x = 2; COMMIT;");
    run(db.get(), "DELETE FROM t WHERE x = 1;");
    EXPECT_EQ(changes_seen, (std::vector<int>{0, 2, 4, 5}));
  }
  run(db.get(), "INSERT INTO t VALUES (4);");
  EXPECT_EQ(changes_seen.size(), 4u);
}

}  // namespace
}  // namespace tovrin::test_support
