/*
 * Builds and writes a SQLite database, journal.db in a given folder, using the schema and
 * statements held here, so tests can prepare journals at user_version 1 or, in marked mode,
 * user_version 2. The constructor opens the file and raises its user_version to the chosen level.
 * Each write method runs prepared statements through Statement, which ends the process through
 * broken on any SQLite error. In marked mode, entries also carry an unsettled flag, which is set
 * on insert and recomputed on each status change.
 */
#include "tovrin/testing/earlier_journal.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tovrin::test_support {
namespace {

// The statements, as that version held them.
constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";
constexpr const char* kForeignKeys = "PRAGMA foreign_keys=ON;";
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    title_key TEXT NOT NULL,
    status TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS steps (
    entry_id INTEGER NOT NULL REFERENCES entries(id),
    idx INTEGER NOT NULL,
    action_id TEXT NOT NULL,
    rollback TEXT NOT NULL,
    undone INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (entry_id, idx)
);
)";
// Adds the nullable pending column and records level 1. The constructor runs this only while
// user_version is below 1, so reopening an upgraded file skips it.
constexpr const char* kUpgradeTo1 =
    "ALTER TABLE steps ADD COLUMN pending INTEGER; PRAGMA user_version = 1;";
constexpr const char* kUpdateStatus = "UPDATE entries SET status = ?2 WHERE id = ?1";
constexpr const char* kInsertEntry =
    "INSERT INTO entries (created_at, title_key, status) VALUES (?1, ?2, ?3)";
// The marked version's own.
constexpr const char* kUpgradeTo2 =
    "ALTER TABLE entries ADD COLUMN unsettled INTEGER;\n"
    "UPDATE entries SET unsettled = 1 WHERE status = 'applying' OR (status = 'failed' AND EXISTS\n"
    "    (SELECT 1 FROM steps WHERE steps.entry_id = entries.id AND steps.undone = 0));\n"
    "CREATE INDEX IF NOT EXISTS entries_unsettled ON entries(id) WHERE unsettled IS NOT NULL;\n"
    "CREATE INDEX IF NOT EXISTS steps_live ON steps(action_id, entry_id) WHERE undone = 0;\n"
    "PRAGMA user_version = 2;";
// Recomputes unsettled along with the status. It is 1 when the new status is applying or failed
// and the entry still has a step with undone = 0; otherwise the CASE has no ELSE and gives NULL.
// For example, failed with one live step gives 1, and done gives NULL.
constexpr const char* kUpdateStatusMarked =
    "UPDATE entries SET status = ?2, unsettled = CASE WHEN ?2 IN ('applying', 'failed') AND "
    "EXISTS\n"
    "    (SELECT 1 FROM steps WHERE entry_id = ?1 AND undone = 0) THEN 1 END WHERE id = ?1";
constexpr const char* kInsertEntryMarked =
    "INSERT INTO entries (created_at, title_key, status, unsettled) VALUES (?1, ?2, ?3, 1)";
constexpr const char* kSetStepRollback =
    "UPDATE steps SET rollback = ?3 WHERE entry_id = ?1 AND idx = ?2";
// The new step's idx is the entry's current step count, so steps are numbered 0, 1, 2 in insert
// order. RETURNING hands that idx back as the statement's only row.
constexpr const char* kInsertPendingStep =
    "INSERT INTO steps (entry_id, idx, action_id, rollback, pending)\n"
    "             VALUES (?1, (SELECT COUNT(*) FROM steps WHERE entry_id = ?1), ?2, ?3, 1)\n"
    "             RETURNING idx";
constexpr const char* kCompleteStep =
    "UPDATE steps SET rollback = ?3, pending = NULL, undone = ?4 WHERE entry_id = ?1 AND idx = ?2";
constexpr const char* kMarkStepUndone =
    "UPDATE steps SET undone = 1 WHERE entry_id = ?1 AND idx = ?2";

// Prints the failing statement or stage with SQLite's message, or "no database" when there is no
// handle, then ends the process, so callers never continue past a failed write.
[[noreturn]] void broken(sqlite3* db, const char* what) {
  std::fprintf(stderr, "earlier journal: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no database");
  std::abort();
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) broken(db, sql);
}

// One statement with its parameters bound in order (numbers as integers, texts as text); the
// first column of its first row, if any.
class Statement {
 public:
  // A failed prepare aborts, so every existing Statement holds a prepared statement. Callers use
  // temporaries, so finalization happens at the end of each full expression.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) broken(db, sql);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  // Each bind takes the next parameter number, starting at 1, so binds must come in ?1, ?2, ?3
  // order.
  Statement& bind(std::int64_t value) {
    sqlite3_bind_int64(stmt_, ++next_, value);
    return *this;
  }
  Statement& bind(std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
    sqlite3_bind_text(stmt_, ++next_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // Steps until SQLITE_DONE. Each row overwrites the kept value, so a one-row result gives its
  // first column and a statement with no rows gives 0. Any other result code aborts.
  std::int64_t run() {
    std::int64_t first = 0;
    for (;;) {
      const int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_DONE) return first;
      if (rc != SQLITE_ROW) broken(db_, sqlite3_sql(stmt_));
      first = sqlite3_column_int64(stmt_, 0);
    }
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 0;
};

}  // namespace

EarlierVersionJournal::EarlierVersionJournal(const std::filesystem::path& folder,
                                             EarlierVersion version)
    : version_(version) {
  std::filesystem::create_directories(folder);
  const auto name = (folder / "journal.db").u8string();
  if (sqlite3_open(reinterpret_cast<const char*>(name.c_str()), &db_) != SQLITE_OK) {
    broken(db_, "open");
  }
  sqlite3_busy_timeout(db_, 5000);
  exec(db_, kPragmas);
  exec(db_, kForeignKeys);
  exec(db_, kSchema);
  if (Statement(db_, "PRAGMA user_version").run() < 1) exec(db_, kUpgradeTo1);
  // The level 2 upgrade runs inside an immediate transaction, so its column, backfill, indexes and
  // new user_version commit together.
  if (version_ == EarlierVersion::marked && Statement(db_, "PRAGMA user_version").run() < 2) {
    exec(db_, "BEGIN IMMEDIATE;");
    exec(db_, kUpgradeTo2);
    exec(db_, "COMMIT;");
  }
}

EarlierVersionJournal::~EarlierVersionJournal() {
  sqlite3_close(db_);
}

std::int64_t EarlierVersionJournal::insert_entry(std::int64_t created_at,
                                                 std::string_view title_key) {
  // Every entry starts as applying; in marked mode it also starts with unsettled = 1.
  Statement(db_, version_ == EarlierVersion::marked ? kInsertEntryMarked : kInsertEntry)
      .bind(created_at)
      .bind(title_key)
      .bind("applying")
      .run();
  return sqlite3_last_insert_rowid(db_);
}

std::int64_t EarlierVersionJournal::insert_pending_step(std::int64_t entry_id,
                                                        std::string_view action_id,
                                                        std::string_view rollback_text) {
  return Statement(db_, kInsertPendingStep)
      .bind(entry_id)
      .bind(action_id)
      .bind(rollback_text)
      .run();
}

void EarlierVersionJournal::complete_step(std::int64_t entry_id, std::int64_t idx,
                                          std::string_view rollback_text, bool undone) {
  Statement(db_, kCompleteStep)
      .bind(entry_id)
      .bind(idx)
      .bind(rollback_text)
      .bind(std::int64_t{undone ? 1 : 0})
      .run();
}

void EarlierVersionJournal::set_entry_status(std::int64_t entry_id, std::string_view status) {
  Statement(db_, version_ == EarlierVersion::marked ? kUpdateStatusMarked : kUpdateStatus)
      .bind(entry_id)
      .bind(status)
      .run();
}

void EarlierVersionJournal::mark_step_undone(std::int64_t entry_id, std::int64_t idx) {
  Statement(db_, kMarkStepUndone).bind(entry_id).bind(idx).run();
}

// Writes a whole entry: a pending step is inserted and then completed with undone 0. The status is
// changed only when it differs from applying. In marked mode, done therefore clears unsettled,
// while failed keeps it at 1 through the live step.
std::int64_t EarlierVersionJournal::record_fix(std::int64_t created_at, std::string_view title_key,
                                               std::string_view action_id,
                                               std::string_view rollback_text,
                                               std::string_view status) {
  const auto id = insert_entry(created_at, title_key);
  const auto idx = insert_pending_step(id, action_id, rollback_text);
  complete_step(id, idx, rollback_text, false);
  if (status != "applying") set_entry_status(id, status);
  return id;
}

void EarlierVersionJournal::hand_over(std::int64_t later_entry, std::int64_t later_idx,
                                      std::string_view later_rollback_text,
                                      std::int64_t earlier_entry, std::int64_t earlier_idx) {
  // Both updates commit together; any failure aborts the process before COMMIT.
  exec(db_, "BEGIN IMMEDIATE;");
  Statement(db_, kSetStepRollback)
      .bind(later_entry)
      .bind(later_idx)
      .bind(later_rollback_text)
      .run();
  mark_step_undone(earlier_entry, earlier_idx);
  exec(db_, "COMMIT;");
}

}  // namespace tovrin::test_support
