#pragma once

// The journal as an earlier version of the app wrote it: its schema and its own statements, run on
// a connection of their own. An earlier version opens a journal of a newer version as it is and
// writes into it with these same statements, so a test can show what this version makes of rows
// it did not write. A statement that fails ends the test program: the fixture itself is broken.

#include <cstdint>
#include <filesystem>
#include <string_view>

struct sqlite3;

namespace tovrin::test_support {

// SQL that takes a journal of this version back to schema 2: the marker of entries that may hold
// a change, kept by the program's own statements alone, without the triggers that keep it for
// every writer, nor the mark of a failed fix whose leftovers the user undid.
inline constexpr const char* kBackToSchema2 =
    "DROP TRIGGER entries_unsettled_insert; DROP TRIGGER entries_unsettled_status;"
    "DROP TRIGGER steps_unsettled_undone; ALTER TABLE entries DROP COLUMN left_undone;"
    "PRAGMA user_version = 2;";

// The earlier versions whose statements are kept here.
enum class EarlierVersion {
  // Schema 1: no marker of the entries that may hold a change; a later fix of the same settings
  // simply ran over what an earlier one left.
  unmarked,
  // Schema 2: its own statements kept the marker, and once a later fix of the same settings was
  // applied, it handed what earlier fixes left over to that fix (hand_over).
  marked,
};

class EarlierVersionJournal {
 public:
  // Opens <folder>/journal.db as that version did: creates the tables, and upgrades a journal
  // older than its schema; a newer one is left as it is.
  explicit EarlierVersionJournal(const std::filesystem::path& folder,
                                 EarlierVersion version = EarlierVersion::unmarked);
  ~EarlierVersionJournal();
  EarlierVersionJournal(const EarlierVersionJournal&) = delete;
  EarlierVersionJournal& operator=(const EarlierVersionJournal&) = delete;

  // A new entry in applying, as its apply job began each fix.
  std::int64_t insert_entry(std::int64_t created_at, std::string_view title_key);
  // A step written ahead of its change; its index.
  std::int64_t insert_pending_step(std::int64_t entry_id, std::string_view action_id,
                                   std::string_view rollback_text);
  void complete_step(std::int64_t entry_id, std::int64_t idx, std::string_view rollback_text,
                     bool undone);
  void set_entry_status(std::int64_t entry_id, std::string_view status);
  void mark_step_undone(std::int64_t entry_id, std::int64_t idx);

  // A whole fix as that version's apply job recorded it: one step written ahead, completed with
  // `rollback_text`, and the entry set to `status`.
  std::int64_t record_fix(std::int64_t created_at, std::string_view title_key,
                          std::string_view action_id, std::string_view rollback_text,
                          std::string_view status);

  // The marked version's hand-over, in one transaction: the later step takes the earlier step's
  // change into its document, and the earlier step no longer holds it.
  void hand_over(std::int64_t later_entry, std::int64_t later_idx,
                 std::string_view later_rollback_text, std::int64_t earlier_entry,
                 std::int64_t earlier_idx);

 private:
  sqlite3* db_ = nullptr;
  EarlierVersion version_;
};

}  // namespace tovrin::test_support
