#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "tovrin/actions/action.hpp"
#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::actions {

#define TOVRIN_ENTRY_STATUS_LIST(X) X(applying) X(applied) X(failed) X(undone)
enum class EntryStatus { TOVRIN_ENTRY_STATUS_LIST(TOVRIN_ENUM_VALUE) };

// One step of an entry as read back; its index is its position in the entry's list.
struct JournalStep {
  std::string action_id;
  base::Json rollback;
  bool undone = false;
  // Written ahead of the change and not yet completed: the apply was interrupted (or has not
  // returned), and the rollback covers whatever it may have changed.
  bool pending = false;
  friend bool operator==(const JournalStep&, const JournalStep&) = default;
};

struct JournalEntry {
  std::int64_t id = 0;
  std::int64_t created_at = 0;  // Unix seconds
  std::string title_key;
  EntryStatus status = EntryStatus::applying;
  std::vector<JournalStep> steps;  // in idx order
  // A failed fix whose changes left on the PC the user undid: it stays failed (it never was
  // applied), and this tells it from one that put itself back at once.
  bool left_undone = false;
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// The error of every journal operation.
class [[nodiscard]] JournalError {
 public:
  enum class Kind { Sqlite, Corrupt, EntryNotFound, NoLongerUndoable, UnknownAction, Action };

  // `message` is the database library's own text.
  static JournalError sqlite(std::string message);
  static JournalError corrupt(std::string text);
  static JournalError entry_not_found(std::int64_t id);
  static JournalError no_longer_undoable();
  static JournalError unknown_action(std::string action_id);
  static JournalError action(ActionError error);

  Kind kind() const { return kind_; }
  std::int64_t entry_id() const { return entry_id_; }
  // The database message, the corruption text or the unknown action id.
  const std::string& text() const { return text_; }
  // An action asked the platform for a change and got no answer: it may have been made.
  bool unknown_outcome() const { return action_ && action_->unknown_outcome(); }

  // The database's message, "journal data is corrupt: {}", "journal entry {} not found",
  // "this fix can no longer be undone", "unknown action {}", or the action error's text.
  std::string display() const;

  friend bool operator==(const JournalError&, const JournalError&) = default;

 private:
  JournalError(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::int64_t entry_id_ = 0;
  std::string text_;
  std::optional<ActionError> action_;
};

template <class T>
using JournalResult = std::expected<T, JournalError>;

// Why the journal could not be opened: the folder could not be created, or the database failed.
struct [[nodiscard]] JournalOpenError {
  std::variant<std::error_code, JournalError> cause;
  std::string display() const;
};

// The durable record of applied fixes: one SQLite connection to <folder>/journal.db behind the
// journal's own lock. Every operation below holds that lock around its statements only; actions
// run outside it. Safe to use from several threads; movable, not copyable.
class Journal {
 public:
  Journal(Journal&&) noexcept;
  Journal& operator=(Journal&&) noexcept;
  ~Journal();

  struct Impl;

 private:
  explicit Journal(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;

  friend std::expected<Journal, JournalOpenError> open_journal(const std::filesystem::path&);
  friend Impl& journal_impl(Journal&);
};

// Creates the folder when missing, opens or creates journal.db there (WAL, synchronous FULL,
// foreign keys on, 5 s busy timeout), creates the tables when missing and adds what this version
// needs to a journal of an older one. A journal of a newer version is read and written as it is.
[[nodiscard]] std::expected<Journal, JournalOpenError> open_journal(
    const std::filesystem::path& folder);

// The 50 newest entries, newest first; the first entry that cannot be read fails the call.
[[nodiscard]] JournalResult<std::vector<JournalEntry>> journal_history(Journal& journal);

[[nodiscard]] JournalResult<JournalEntry> journal_load(Journal& journal, std::int64_t id);

// An absent id is not an error. Callers never set applying.
[[nodiscard]] JournalResult<void> set_entry_status(Journal& journal, std::int64_t id,
                                                   EntryStatus status);

// Marks that the user undid what the failed fix left on the PC. An absent id is not an error.
[[nodiscard]] JournalResult<void> mark_left_undone(Journal& journal, std::int64_t id);

// Undoes the entry's steps newest first, skipping those already undone and marking each as
// soon as its undo succeeded, so a failed call can simply be repeated. Leaves the status alone.
[[nodiscard]] JournalResult<void> undo_entry_steps(Journal& journal, const JournalEntry& entry,
                                                   const ActionRegistry& registry,
                                                   const core::Platform& platform);

// A new entry in status applying; returns its id.
[[nodiscard]] JournalResult<std::int64_t> insert_entry(Journal& journal, std::int64_t created_at,
                                                       std::string_view title_key);

// Writes a step ahead of its change: `rollback_text` is what the action's prepare_rollback gave,
// and the step reads pending until complete_step. Returns the step's index.
[[nodiscard]] JournalResult<std::int64_t> insert_pending_step(Journal& journal,
                                                              std::int64_t entry_id,
                                                              std::string_view action_id,
                                                              std::string_view rollback_text);

// Completes a pending step once its apply returned: the rollback of what it did change, and
// whether that is already put back (a failed apply that undid itself).
[[nodiscard]] JournalResult<void> complete_step(Journal& journal, std::int64_t entry_id,
                                                std::int64_t idx, std::string_view rollback_text,
                                                bool undone);

// Marks one step undone: what it changed is no longer on the PC.
[[nodiscard]] JournalResult<void> mark_step_undone(Journal& journal, std::int64_t entry_id,
                                                   std::int64_t idx);

// Replaces a step's rollback, which stays to be undone: what of it was put back is gone from it.
[[nodiscard]] JournalResult<void> narrow_step(Journal& journal, std::int64_t entry_id,
                                              std::int64_t idx, std::string_view rollback_text);

// Ids of the entries that may still hold a change to put back (in applying, or failed with a step
// not undone), newest first. The database itself marks them, whichever program wrote the rows,
// and an index finds them, so the cost follows their number, not the journal's age.
[[nodiscard]] JournalResult<std::vector<std::int64_t>> unsettled_entry_ids(Journal& journal);

// Drops the mark of an entry found to hold nothing that can be put back (a failed clean-up).
[[nodiscard]] JournalResult<void> clear_unsettled(Journal& journal, std::int64_t id);

// A step of a later entry whose change is still on the PC: not undone, in an entry not undone.
struct StepInForce {
  std::int64_t entry_id = 0;
  std::int64_t idx = 0;
  std::optional<base::Json> rollback;  // none when its text cannot be read
};
// The steps of `action_id` in force in entries after `entry_id`, oldest first.
[[nodiscard]] JournalResult<std::vector<StepInForce>> steps_in_force_after(
    Journal& journal, std::int64_t entry_id, std::string_view action_id);

// Ids of the entries in `status`, ascending.
[[nodiscard]] JournalResult<std::vector<std::int64_t>> entry_ids_with_status(Journal& journal,
                                                                             EntryStatus status);

std::string journal_error_message(const JournalError& error);

}  // namespace tovrin::actions

namespace tovrin::base {
TOVRIN_ENUM_NAMES(actions::EntryStatus, TOVRIN_ENTRY_STATUS_LIST)
}  // namespace tovrin::base
