#pragma once

// The records of the fix commands and the apply job over a given recipe catalog.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.hpp"
#include "tovrin/actions/journal.hpp"
#include "tovrin/actions/recipe_catalog.hpp"

namespace tovrin::shell {

// An entry can be undone while its age is below this; a clock set back counts as inside.
inline constexpr std::int64_t kUndoWindowSecs = 30 * 24 * 60 * 60;
bool within_undo_window(std::int64_t now, std::int64_t created_at);

struct FixOutcome {
  std::string finding_id;
  std::string recipe_id;
  // When the fix succeeded, or failed leaving changes it could not put back (undoable then) or
  // with its result unknown.
  std::optional<std::int64_t> entry_id;
  bool ok = false;
  std::vector<std::string> changed;  // empty when the fix failed
  bool undoable = false;
  std::optional<std::uint64_t> freed_bytes;
  // The fix failed without an answer to a change it asked for: that change may have been made.
  // For a fix kept from running (blocked_by), no answer came to putting the earlier change back.
  bool result_unknown = false;
  // The fix failed because the journal could not be written. With entry_id null what it changed
  // was put back (nothing is changed); otherwise what could not be put back is recorded under
  // the entry and rolled back at the next start, if not undone before.
  bool journal_failed = false;
  // The fix did not run: an earlier fix of the same settings left a change that could not be
  // put back first (this entry's), and a fix never lands on such a leftover.
  std::optional<std::int64_t> blocked_by;
  // Whether that earlier entry can be undone now, from the page.
  bool blocked_undoable = false;
};

struct ApplyReport {
  std::vector<FixOutcome> outcomes;  // one per request, in request order
  bool restore_point = false;
};

struct HistoryItem {
  std::int64_t id = 0;
  std::int64_t created_at = 0;
  std::string title_key;
  actions::EntryStatus status = actions::EntryStatus::applying;
  bool can_undo = false;
  bool reversible = false;
  std::optional<std::uint64_t> freed_bytes;
  bool result_unknown = false;
  // A failed fix whose leftovers the user undid: tried, then undone.
  bool left_undone = false;
};

base::OrderedJson fix_outcome_to_json(const FixOutcome& outcome);
base::OrderedJson apply_report_to_json(const ApplyReport& report);
base::OrderedJson history_item_to_json(const HistoryItem& item);

// A failed fix that left changes on the PC it could not put back (steps not undone).
bool left_changed(const actions::JournalEntry& entry);
// Whether the entry may have changed the PC without anyone knowing: a failed fix with a step
// asked for and never answered, or a fix still applying (interrupted, not yet rolled back).
bool result_unknown(const actions::JournalEntry& entry);
// Whether undo_fix would undo the entry at `now`, every step reversible: an applied fix inside
// the undo window, or a failed one that left changes, for as long as they stay.
bool can_undo(const actions::JournalEntry& entry, std::int64_t now);

// The history item of an entry as seen at `now`.
HistoryItem history_item(const actions::JournalEntry& entry, std::int64_t now);

// apply_job over `catalog` instead of the embedded one.
[[nodiscard]] CommandResult apply_fixes_with_catalog(const actions::RecipeCatalog& catalog,
                                                     const std::shared_ptr<GuardedJournal>& journal,
                                                     const core::Platform& platform,
                                                     const std::vector<FixRequest>& fixes,
                                                     const Clock& clock);

}  // namespace tovrin::shell
