#include "tovrin/actions/journal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "sqlite.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::actions {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr std::int64_t kHistoryLimit = 50;

constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";
// Off by default on every new connection; the steps table's reference relies on it.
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

// Schema version 1 adds the pending column: 1 while a step's apply has not returned, so its
// rollback is the document the action wrote ahead, covering whatever apply may have changed.
// Older rows and rows written by older versions read NULL: complete. Added in one transaction,
// so an interrupted upgrade leaves version 0 to be upgraded again.
constexpr const char* kUpgradeTo1 =
    "ALTER TABLE steps ADD COLUMN pending INTEGER; PRAGMA user_version = 1;";
// Schema version 2 keeps a marker on the entries that may still hold a change to put back, so
// that a start finds them through an index however long the journal has grown, and indexes the
// steps still in force per action, so that a later step on the same settings is found the same
// way.
constexpr const char* kUpgradeTo2 =
    "ALTER TABLE entries ADD COLUMN unsettled INTEGER;\n"
    "CREATE INDEX IF NOT EXISTS entries_unsettled ON entries(id) WHERE unsettled IS NOT NULL;\n"
    "CREATE INDEX IF NOT EXISTS steps_live ON steps(action_id, entry_id) WHERE undone = 0;\n"
    "PRAGMA user_version = 2;";
// Schema version 3 keeps the marker in the database itself: triggers set it for every writer,
// earlier versions of this program included, whose statements name no marker. An entry is marked
// while in applying, or failed with a step not undone. Rows written without it before are marked
// once here.
#define TOVRIN_UNSETTLED_WHEN(status, id)               \
  "CASE WHEN " status " = 'applying' OR (" status       \
  " = 'failed' AND EXISTS\n"                            \
  "    (SELECT 1 FROM steps WHERE steps.entry_id = " id \
  " AND steps.undone = 0)) "                            \
  "THEN 1 END"
constexpr const char* kUpgradeTo3 =
    "CREATE TRIGGER IF NOT EXISTS entries_unsettled_insert AFTER INSERT ON entries\n"
    "    BEGIN UPDATE entries SET unsettled = " TOVRIN_UNSETTLED_WHEN("NEW.status", "NEW.id")
    " WHERE id = NEW.id; END;\n"
    "CREATE TRIGGER IF NOT EXISTS entries_unsettled_status AFTER UPDATE OF status ON entries\n"
    "    BEGIN UPDATE entries SET unsettled = " TOVRIN_UNSETTLED_WHEN("NEW.status", "NEW.id")
    " WHERE id = NEW.id; END;\n"
    "CREATE TRIGGER IF NOT EXISTS steps_unsettled_undone AFTER UPDATE OF undone ON steps\n"
    "    BEGIN UPDATE entries SET unsettled = " TOVRIN_UNSETTLED_WHEN("status", "NEW.entry_id")
    " WHERE id = NEW.entry_id; END;\n"
    "UPDATE entries SET unsettled = " TOVRIN_UNSETTLED_WHEN("status", "entries.id") ";\n"
    "PRAGMA user_version = 3;";
// The same rule where a journal of a newer version has no marker: read from the rows.
constexpr std::string_view kSelectUnsettledByStatus =
    "SELECT id FROM entries WHERE " TOVRIN_UNSETTLED_WHEN(
        "status", "entries.id") " IS NOT NULL ORDER BY id DESC";
#undef TOVRIN_UNSETTLED_WHEN
// Schema version 4 marks a failed fix whose leftovers the user undid: without it, one reads as a
// fix that changed nothing.
constexpr const char* kUpgradeTo4 =
    "ALTER TABLE entries ADD COLUMN left_undone INTEGER; PRAGMA user_version = 4;";
constexpr int kSchemaVersion = 4;

constexpr std::string_view kSelectHistoryIds = "SELECT id FROM entries ORDER BY id DESC LIMIT ?1";
constexpr std::string_view kSelectEntry =
    "SELECT created_at, title_key, status, left_undone FROM entries WHERE id = ?1";
// A journal of a newer version may not have the left_undone column: its entries read without it.
constexpr std::string_view kSelectEntryWithoutLeftUndone =
    "SELECT created_at, title_key, status, NULL FROM entries WHERE id = ?1";
constexpr std::string_view kHasLeftUndoneColumn =
    "SELECT 1 FROM pragma_table_info('entries') WHERE name = 'left_undone'";
constexpr std::string_view kMarkLeftUndone = "UPDATE entries SET left_undone = 1 WHERE id = ?1";
constexpr std::string_view kSelectSteps =
    "SELECT action_id, rollback, undone, pending FROM steps WHERE entry_id = ?1 ORDER BY idx";
// A journal of a newer version may not have the pending column: its rows read as complete.
constexpr std::string_view kSelectStepsWithoutPending =
    "SELECT action_id, rollback, undone, NULL FROM steps WHERE entry_id = ?1 ORDER BY idx";
constexpr std::string_view kHasPendingColumn =
    "SELECT 1 FROM pragma_table_info('steps') WHERE name = 'pending'";
constexpr std::string_view kUpdateStatus = "UPDATE entries SET status = ?2 WHERE id = ?1";
constexpr std::string_view kInsertEntry =
    "INSERT INTO entries (created_at, title_key, status) VALUES (?1, ?2, ?3)";
constexpr std::string_view kHasUnsettledColumn =
    "SELECT 1 FROM pragma_table_info('entries') WHERE name = 'unsettled'";
constexpr std::string_view kSelectUnsettled =
    "SELECT id FROM entries WHERE unsettled IS NOT NULL ORDER BY id DESC";
constexpr std::string_view kClearMarker = "UPDATE entries SET unsettled = NULL WHERE id = ?1";
// The steps after `entry_id` of the same action still in force, oldest first: not undone, in an
// entry applied, being applied or failed with it left over.
constexpr std::string_view kSelectLaterLiveSteps =
    "SELECT s.entry_id, s.idx, s.rollback FROM steps s JOIN entries e ON e.id = s.entry_id\n"
    "    WHERE s.action_id = ?2 AND s.entry_id > ?1 AND s.undone = 0 AND e.status <> 'undone'\n"
    "    ORDER BY s.entry_id, s.idx";
constexpr std::string_view kSetStepRollback =
    "UPDATE steps SET rollback = ?3 WHERE entry_id = ?1 AND idx = ?2";
constexpr std::string_view kInsertPendingStep =
    "INSERT INTO steps (entry_id, idx, action_id, rollback, pending)\n"
    "             VALUES (?1, (SELECT COUNT(*) FROM steps WHERE entry_id = ?1), ?2, ?3, 1)\n"
    "             RETURNING idx";
// Without the pending column a step is written ahead as a complete one: its document covers the
// change all the same, though the journal cannot tell an unfinished step from a finished one.
constexpr std::string_view kInsertStepReturningIdx =
    "INSERT INTO steps (entry_id, idx, action_id, rollback)\n"
    "             VALUES (?1, (SELECT COUNT(*) FROM steps WHERE entry_id = ?1), ?2, ?3)\n"
    "             RETURNING idx";
constexpr std::string_view kCompleteStep =
    "UPDATE steps SET rollback = ?3, pending = NULL, undone = ?4 WHERE entry_id = ?1 AND idx = ?2";
constexpr std::string_view kCompleteStepWithoutPending =
    "UPDATE steps SET rollback = ?3, undone = ?4 WHERE entry_id = ?1 AND idx = ?2";
constexpr std::string_view kSelectIdsWithStatus = "SELECT id FROM entries WHERE status = ?1";
constexpr std::string_view kMarkStepUndone =
    "UPDATE steps SET undone = 1 WHERE entry_id = ?1 AND idx = ?2";

JournalError db_error(const sqlite::Error& error) {
  return JournalError::sqlite(error.message);
}

// The statement with its parameters bound to ?1, ?2, ... in order. The caller holds the inner
// lock.
template <class... Values>
[[nodiscard]] JournalResult<sqlite::Statement> prepared(sqlite::Database& db, std::string_view sql,
                                                        const Values&... values) {
  TOVRIN_TRY_WRAP(stmt, db_error, db.prepare(sql));
  TOVRIN_TRY_VOID_WRAP(db_error, stmt->bind_all(values...));
  return std::move(*stmt);
}

// The first column of every row, as ids.
[[nodiscard]] JournalResult<std::vector<std::int64_t>> read_ids(sqlite::Statement& stmt) {
  std::vector<std::int64_t> ids;
  for (;;) {
    TOVRIN_TRY_WRAP(row, db_error, stmt.step());
    if (!*row) break;
    TOVRIN_TRY_WRAP(id, db_error, stmt.column_int64(0));
    ids.push_back(*id);
  }
  return ids;
}

[[nodiscard]] JournalResult<EntryStatus> parse_entry_status(const std::string& text) {
  auto status = base::enum_from_name<EntryStatus>(text);
  if (!status) return std::unexpected(JournalError::corrupt("status " + text));
  return *status;
}

[[nodiscard]] JournalResult<JournalStep> read_journal_step(const sqlite::Statement& row) {
  TOVRIN_TRY_WRAP(action_id, db_error, row.column_text(0));
  TOVRIN_TRY_WRAP(rollback_text, db_error, row.column_text(1));
  auto rollback = base::parse_json_strict(*rollback_text);
  if (!rollback) return std::unexpected(JournalError::corrupt(rollback.error().text));
  TOVRIN_TRY_WRAP(undone, db_error, row.column_int64(2));
  TOVRIN_TRY_WRAP(pending, db_error, row.column_optional_int64(3));
  return JournalStep{std::move(*action_id), std::move(*rollback), *undone != 0,
                     pending->value_or(0) != 0};
}

[[nodiscard]] sqlite::Result<int> user_version(sqlite::Database& db) {
  TOVRIN_TRY(stmt, db.prepare("PRAGMA user_version"));
  TOVRIN_TRY_VOID(stmt->step());
  TOVRIN_TRY(version, stmt->column_int64(0));
  return static_cast<int>(*version);
}

[[nodiscard]] sqlite::Result<bool> has_column(sqlite::Database& db, std::string_view query) {
  TOVRIN_TRY(stmt, db.prepare(query));
  return stmt->step();
}

// Brings a journal of an older version up to this one. A newer one is used as it is, never
// rewritten: reads and writes keep to the columns it has.
[[nodiscard]] sqlite::Result<void> upgrade_schema(sqlite::Database& db) {
  TOVRIN_TRY(version, user_version(db));
  if (*version >= kSchemaVersion) return {};
  // Looked at again inside the transaction: another connection may have upgraded meanwhile.
  TOVRIN_TRY_VOID(db.exec("BEGIN IMMEDIATE;"));
  auto upgraded = [&]() -> sqlite::Result<void> {
    TOVRIN_TRY(now, user_version(db));
    if (*now < 1) TOVRIN_TRY_VOID(db.exec(kUpgradeTo1));
    if (*now < 2) TOVRIN_TRY_VOID(db.exec(kUpgradeTo2));
    if (*now < 3) TOVRIN_TRY_VOID(db.exec(kUpgradeTo3));
    if (*now < 4) TOVRIN_TRY_VOID(db.exec(kUpgradeTo4));
    return {};
  }();
  if (!upgraded) {
    base::ignore_error(db.exec("ROLLBACK;"), "the upgrade's own failure is the one reported");
    return upgraded;
  }
  return db.exec("COMMIT;");
}

}  // namespace

struct Journal::Impl {
  Impl(sqlite::Database database, bool pending, bool unsettled, bool left_undone)
      : db(std::move(database)),
        has_pending(pending),
        has_unsettled(unsettled),
        has_left_undone(left_undone) {}
  std::mutex mutex;  // the inner lock: guards every use of the connection
  sqlite::Database db;
  // Each false only in a journal of a newer version that dropped the column.
  bool has_pending;
  bool has_unsettled;
  bool has_left_undone;
};

Journal::Impl& journal_impl(Journal& journal) {
  return *journal.impl_;
}

Journal::Journal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Journal::Journal(Journal&&) noexcept = default;
Journal& Journal::operator=(Journal&&) noexcept = default;
Journal::~Journal() = default;

// --- JournalError ---------------------------------------------------------------------------

JournalError JournalError::sqlite(std::string message) {
  JournalError e(Kind::Sqlite);
  e.text_ = std::move(message);
  return e;
}
JournalError JournalError::corrupt(std::string text) {
  JournalError e(Kind::Corrupt);
  e.text_ = std::move(text);
  return e;
}
JournalError JournalError::entry_not_found(std::int64_t id) {
  JournalError e(Kind::EntryNotFound);
  e.entry_id_ = id;
  return e;
}
JournalError JournalError::no_longer_undoable() {
  return JournalError(Kind::NoLongerUndoable);
}
JournalError JournalError::unknown_action(std::string action_id) {
  JournalError e(Kind::UnknownAction);
  e.text_ = std::move(action_id);
  return e;
}
JournalError JournalError::action(ActionError error) {
  JournalError e(Kind::Action);
  e.action_ = std::move(error);
  return e;
}

std::string JournalError::display() const {
  switch (kind_) {
    case Kind::Sqlite:
      return text_;
    case Kind::Corrupt:
      return "journal data is corrupt: " + text_;
    case Kind::EntryNotFound:
      return fmt::format("journal entry {} not found", entry_id_);
    case Kind::NoLongerUndoable:
      return "this fix can no longer be undone";
    case Kind::UnknownAction:
      return "unknown action " + text_;
    case Kind::Action:
      return action_ ? action_->display() : std::string();
  }
  return {};
}

std::string journal_error_message(const JournalError& error) {
  return error.display();
}

std::string JournalOpenError::display() const {
  if (const auto* code = std::get_if<std::error_code>(&cause)) return code->message();
  return std::get<JournalError>(cause).display();
}

// --- Operations -----------------------------------------------------------------------------

namespace {

// One statement that writes, run under the inner lock.
template <class... Values>
[[nodiscard]] JournalResult<void> write(Journal& journal, std::string_view sql,
                                        const Values&... values) {
  auto& j = journal_impl(journal);
  std::lock_guard lock(j.mutex);
  TOVRIN_TRY(stmt, prepared(j.db, sql, values...));
  TOVRIN_TRY_VOID_WRAP(db_error, stmt->step());
  return {};
}

}  // namespace

std::expected<Journal, JournalOpenError> open_journal(const std::filesystem::path& folder) {
  const auto fail = [](const sqlite::Error& error) {
    return std::unexpected(JournalOpenError{db_error(error)});
  };
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(JournalOpenError{ec});

  auto db = sqlite::Database::open(folder / "journal.db");
  if (!db) return fail(db.error());
  if (auto done = db->busy_timeout(kBusyTimeoutMs); !done) return fail(done.error());
  if (auto done = db->exec(kPragmas); !done) return fail(done.error());
  if (auto done = db->exec(kForeignKeys); !done) return fail(done.error());
  if (auto done = db->exec(kSchema); !done) return fail(done.error());
  if (auto done = upgrade_schema(*db); !done) return fail(done.error());
  auto pending = has_column(*db, kHasPendingColumn);
  if (!pending) return fail(pending.error());
  auto unsettled = has_column(*db, kHasUnsettledColumn);
  if (!unsettled) return fail(unsettled.error());
  auto left_undone = has_column(*db, kHasLeftUndoneColumn);
  if (!left_undone) return fail(left_undone.error());

  return Journal(
      std::make_unique<Journal::Impl>(std::move(*db), *pending, *unsettled, *left_undone));
}

JournalResult<std::vector<JournalEntry>> journal_history(Journal& journal) {
  auto& j = journal_impl(journal);
  std::vector<std::int64_t> ids;
  {
    std::lock_guard lock(j.mutex);
    TOVRIN_TRY(stmt, prepared(j.db, kSelectHistoryIds, kHistoryLimit));
    TOVRIN_TRY(read, read_ids(*stmt));
    ids = std::move(*read);
  }
  std::vector<JournalEntry> entries;
  entries.reserve(ids.size());
  for (auto id : ids) {
    TOVRIN_TRY(entry, journal_load(journal, id));
    entries.push_back(std::move(*entry));
  }
  return entries;
}

JournalResult<JournalEntry> journal_load(Journal& journal, std::int64_t id) {
  auto& j = journal_impl(journal);
  std::lock_guard lock(j.mutex);

  JournalEntry entry;
  entry.id = id;
  std::string status_text;
  {
    TOVRIN_TRY(
        stmt, prepared(j.db, j.has_left_undone ? kSelectEntry : kSelectEntryWithoutLeftUndone, id));
    TOVRIN_TRY_WRAP(row, db_error, stmt->step());
    if (!*row) return std::unexpected(JournalError::entry_not_found(id));
    TOVRIN_TRY_WRAP(created_at, db_error, stmt->column_int64(0));
    TOVRIN_TRY_WRAP(title_key, db_error, stmt->column_text(1));
    TOVRIN_TRY_WRAP(status, db_error, stmt->column_text(2));
    TOVRIN_TRY_WRAP(left_undone, db_error, stmt->column_optional_int64(3));
    entry.created_at = *created_at;
    entry.title_key = std::move(*title_key);
    entry.left_undone = left_undone->value_or(0) != 0;
    status_text = std::move(*status);
  }
  {
    TOVRIN_TRY(stmt, prepared(j.db, j.has_pending ? kSelectSteps : kSelectStepsWithoutPending, id));
    for (;;) {
      TOVRIN_TRY_WRAP(row, db_error, stmt->step());
      if (!*row) break;
      TOVRIN_TRY(step, read_journal_step(*stmt));
      entry.steps.push_back(std::move(*step));
    }
  }
  TOVRIN_TRY(status, parse_entry_status(status_text));
  entry.status = *status;
  return entry;
}

JournalResult<void> set_entry_status(Journal& journal, std::int64_t id, EntryStatus status) {
  return write(journal, kUpdateStatus, id, base::enum_name(status));
}

JournalResult<void> mark_left_undone(Journal& journal, std::int64_t id) {
  if (!journal_impl(journal).has_left_undone) return {};
  return write(journal, kMarkLeftUndone, id);
}

JournalResult<std::int64_t> insert_entry(Journal& journal, std::int64_t created_at,
                                         std::string_view title_key) {
  auto& j = journal_impl(journal);
  std::lock_guard lock(j.mutex);
  TOVRIN_TRY(stmt, prepared(j.db, kInsertEntry, created_at, title_key,
                            base::enum_name(EntryStatus::applying)));
  TOVRIN_TRY_VOID_WRAP(db_error, stmt->step());
  return j.db.last_insert_rowid();
}

JournalResult<std::int64_t> insert_pending_step(Journal& journal, std::int64_t entry_id,
                                                std::string_view action_id,
                                                std::string_view rollback_text) {
  auto& j = journal_impl(journal);
  std::lock_guard lock(j.mutex);
  TOVRIN_TRY(stmt, prepared(j.db, j.has_pending ? kInsertPendingStep : kInsertStepReturningIdx,
                            entry_id, action_id, rollback_text));
  TOVRIN_TRY_WRAP(row, db_error, stmt->step());
  if (!*row) return std::unexpected(JournalError::corrupt("no index for the new step"));
  TOVRIN_TRY_WRAP(idx, db_error, stmt->column_int64(0));
  // RETURNING hands the row over before the insert is done: finish it, so it commits.
  TOVRIN_TRY_VOID_WRAP(db_error, stmt->step());
  return *idx;
}

JournalResult<void> complete_step(Journal& journal, std::int64_t entry_id, std::int64_t idx,
                                  std::string_view rollback_text, bool undone) {
  return write(journal,
               journal_impl(journal).has_pending ? kCompleteStep : kCompleteStepWithoutPending,
               entry_id, idx, rollback_text, std::int64_t{undone ? 1 : 0});
}

JournalResult<std::vector<std::int64_t>> entry_ids_with_status(Journal& journal,
                                                               EntryStatus status) {
  auto& j = journal_impl(journal);
  std::lock_guard lock(j.mutex);
  TOVRIN_TRY(stmt, prepared(j.db, kSelectIdsWithStatus, base::enum_name(status)));
  return read_ids(*stmt);
}

JournalResult<std::vector<std::int64_t>> unsettled_entry_ids(Journal& journal) {
  auto& j = journal_impl(journal);
  std::lock_guard lock(j.mutex);
  TOVRIN_TRY_WRAP(stmt, db_error,
                  j.db.prepare(j.has_unsettled ? kSelectUnsettled : kSelectUnsettledByStatus));
  return read_ids(*stmt);
}

JournalResult<void> clear_unsettled(Journal& journal, std::int64_t id) {
  if (!journal_impl(journal).has_unsettled) return {};
  return write(journal, kClearMarker, id);
}

JournalResult<std::vector<StepInForce>> steps_in_force_after(Journal& journal,
                                                             std::int64_t entry_id,
                                                             std::string_view action_id) {
  auto& j = journal_impl(journal);
  std::lock_guard lock(j.mutex);
  TOVRIN_TRY(stmt, prepared(j.db, kSelectLaterLiveSteps, entry_id, action_id));
  std::vector<StepInForce> steps;
  for (;;) {
    TOVRIN_TRY_WRAP(row, db_error, stmt->step());
    if (!*row) break;
    TOVRIN_TRY_WRAP(entry, db_error, stmt->column_int64(0));
    TOVRIN_TRY_WRAP(idx, db_error, stmt->column_int64(1));
    TOVRIN_TRY_WRAP(text, db_error, stmt->column_text(2));
    auto rollback = base::parse_json_strict(*text);
    steps.push_back(
        StepInForce{*entry, *idx, rollback ? std::optional(std::move(*rollback)) : std::nullopt});
  }
  return steps;
}

JournalResult<void> narrow_step(Journal& journal, std::int64_t entry_id, std::int64_t idx,
                                std::string_view rollback_text) {
  return write(journal, kSetStepRollback, entry_id, idx, rollback_text);
}

JournalResult<void> mark_step_undone(Journal& journal, std::int64_t entry_id, std::int64_t idx) {
  return write(journal, kMarkStepUndone, entry_id, idx);
}

JournalResult<void> undo_entry_steps(Journal& journal, const JournalEntry& entry,
                                     const ActionRegistry& registry,
                                     const core::Platform& platform) {
  for (std::size_t i = entry.steps.size(); i-- > 0;) {
    const JournalStep& step = entry.steps[i];
    if (step.undone) continue;
    const Action* action = registry.find_action(step.action_id);
    if (!action) return std::unexpected(JournalError::unknown_action(step.action_id));
    // The action runs outside the inner lock: it may take long and reaches the PC.
    TOVRIN_TRY_VOID_WRAP(JournalError::action, action->undo(step.rollback, platform));
    // Marked at once, so a repeated call resumes with the step that failed.
    TOVRIN_TRY_VOID(mark_step_undone(journal, entry.id, static_cast<std::int64_t>(i)));
  }
  return {};
}

}  // namespace tovrin::actions
