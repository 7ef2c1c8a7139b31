#include "fixes.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "reports_json.hpp"
#include "tovrin/actions/fix_planning.hpp"
#include "tovrin/actions/leftovers.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::shell {
namespace {

using actions::EntryStatus;
using actions::Journal;
using actions::JournalEntry;
using actions::JournalStep;
using base::Json;
using base::OrderedJson;

constexpr std::string_view kJournalUnavailable = "journal unavailable";

// One restore point covers the whole call, made only when some step will change something.
// Requests that cannot be planned or described here fail again, on their own, later.
bool make_restore_point(const actions::RecipeCatalog& catalog, const core::Platform& platform,
                        const std::vector<FixRequest>& fixes) {
  for (const auto& fix : fixes) {
    auto steps = actions::plan_fix(catalog, fix.recipe_id, fix.params);
    if (!steps) continue;
    for (const auto& step : *steps) {
      auto keys = step.action->describe(step.args, platform);
      if (keys && !keys->empty()) return platform.create_restore_point().has_value();
    }
  }
  return false;
}

// How one fix's steps went.
struct StepsRun {
  bool applied = false;         // every step applied, recorded and verified
  bool unknown = false;         // a change was asked for and no answer came back
  bool journal_failed = false;  // a write to the journal failed on the way
  bool put_back = true;         // nothing this fix changed is left on the PC (when not applied)
};

// One step that reached the journal: its index there and the document that puts it back.
struct RecordedStep {
  const actions::Action* action = nullptr;
  std::int64_t idx = 0;
  base::Json rollback;
};

// Puts back the fix's recorded steps at once, newest first, marking each as it goes. A mark that
// cannot be written does not stop it: what is on the PC comes first, and a step left unmarked is
// only put back again, harmlessly, at the next start. The first undo that fails stops it, so
// older steps under it stay as they are.
void put_back(Journal& journal, std::int64_t entry_id, const std::vector<RecordedStep>& recorded,
              const core::Platform& platform, StepsRun& run) {
  for (auto it = recorded.rbegin(); it != recorded.rend(); ++it) {
    if (!it->action->reversible()) continue;
    if (!it->action->undo(it->rollback, platform)) {
      run.put_back = false;
      return;
    }
    if (!actions::mark_step_undone(journal, entry_id, it->idx)) run.journal_failed = true;
  }
}

// Runs the planned steps of one fix under its entry. Each step is written ahead: before its
// first change the journal holds what the step may change and how to put it back, and once apply
// returns, what it did change. So no change is on the PC without its record, not even after a
// crash, which the next start's recovery rolls back.
// On the first failure the fix's recorded steps are put back at once, newest first; whatever
// cannot be put back stays recorded, for history to offer its undo. A journal that cannot be
// written after a change was made is such a failure too: the change is put back rather than left
// on the PC unrecorded or recorded as unfinished.
// A step whose change was asked for and never answered stays as written ahead, pending: it may
// have been made, or the helper service may still be making it, so putting it back now could
// come too early. Its undo, safe whether or not the change happened, is left to the user and to
// the next start.
StepsRun run_steps(Journal& journal, std::int64_t entry_id,
                   const std::vector<actions::PlannedStep>& steps, const core::Platform& platform) {
  StepsRun run;
  std::vector<RecordedStep> recorded;
  bool failed = false;
  for (const auto& step : steps) {
    const std::string action_id(step.action->id());
    // A step that cannot say what it may change, or whose undo the PC would refuse, changes
    // nothing.
    auto prepared = step.action->prepare_rollback(step.args, platform);
    if (!prepared) {
      failed = true;
      break;
    }
    auto idx = actions::insert_pending_step(journal, entry_id, action_id,
                                            base::to_compact_text(*prepared));
    if (!idx) {
      run.journal_failed = true;
      failed = true;
      break;
    }
    auto rollback = step.action->apply(step.args, platform);
    if (!rollback && rollback.error().unknown_outcome()) {
      run.unknown = true;
      run.put_back = false;
      failed = true;
      break;
    }
    if (!rollback) {
      // The action put back what it could and names what it could not.
      if (const auto& left = rollback.error().left_changed()) {
        // Recorded to be undone; should that fail, the pending document still covers it.
        if (!actions::complete_step(journal, entry_id, *idx, base::to_compact_text(*left), false)) {
          run.journal_failed = true;
        }
        recorded.push_back({step.action, *idx, *left});
      } else if (!actions::complete_step(journal, entry_id, *idx, base::to_compact_text(*prepared),
                                         true)) {
        // Nothing left changed; the pending document, put back again at the next start, is
        // harmless.
        run.journal_failed = true;
      }
      failed = true;
      break;
    }
    recorded.push_back({step.action, *idx, *rollback});
    // Should completing fail, the change is put back below; the pending document covers it
    // until then.
    if (!actions::complete_step(journal, entry_id, *idx, base::to_compact_text(*rollback), false)) {
      run.journal_failed = true;
      failed = true;
      break;
    }
    // A verify that cannot answer is no proof that the change took effect.
    auto verified = step.action->verify(step.args, platform);
    if (!verified.has_value() || !*verified) {
      failed = true;
      break;
    }
  }
  if (!failed) {
    if (actions::set_entry_status(journal, entry_id, EntryStatus::applied)) {
      run.applied = true;
      return run;
    }
    // Never left on the PC under an entry that says it is unfinished.
    run.journal_failed = true;
  }

  put_back(journal, entry_id, recorded, platform, run);
  // Left applying, the entry is rolled back again at the next start.
  if (!actions::set_entry_status(journal, entry_id, EntryStatus::failed)) {
    run.journal_failed = true;
  }
  return run;
}

FixOutcome apply_one(const actions::RecipeCatalog& catalog, Journal& journal,
                     const core::Platform& platform, const FixRequest& fix, std::int64_t now) {
  FixOutcome outcome;
  outcome.finding_id = fix.finding_id;
  outcome.recipe_id = fix.recipe_id;

  auto steps = actions::plan_fix(catalog, fix.recipe_id, fix.params);
  if (!steps) return outcome;
  std::vector<std::string> changed;
  for (const auto& step : *steps) {
    auto keys = step.action->describe(step.args, platform);
    if (!keys) return outcome;
    changed.insert(changed.end(), std::make_move_iterator(keys->begin()),
                   std::make_move_iterator(keys->end()));
  }

  // A fix never lands on what an earlier fix of the same settings left: that is put back first,
  // so the fix reads the PC as it was before both, and its undo brings that back.
  if (auto stuck = actions::put_back_leftovers_of(journal, actions::ActionRegistry{}, platform,
                                                  actions::action_ids(*steps));
      !stuck) {
    outcome.journal_failed = stuck.error().error.kind() == actions::JournalError::Kind::Sqlite;
    // No answer came to putting the earlier change back: it may be back already, or not yet.
    outcome.result_unknown = stuck.error().error.unknown_outcome();
    if (stuck.error().entry_id != 0) {
      outcome.blocked_by = stuck.error().entry_id;
      if (auto entry = actions::journal_load(journal, stuck.error().entry_id)) {
        outcome.blocked_undoable = can_undo(*entry, now);
      }
    }
    return outcome;
  }

  auto entry_id = actions::insert_entry(journal, now, "recipe." + fix.recipe_id);
  if (!entry_id) {
    outcome.journal_failed = true;
    return outcome;
  }
  const StepsRun run = run_steps(journal, *entry_id, *steps, platform);
  if (!run.applied) {
    outcome.journal_failed = run.journal_failed;
    // A failed fix that left changes it could not put back, or may have made one, names its
    // entry, so the page can offer their undo instead of saying nothing changed. Whatever the
    // journal says, what this run knows of the PC decides: a change put back is gone even when
    // its mark could not be written.
    if (run.put_back) return outcome;
    outcome.result_unknown = run.unknown;
    outcome.entry_id = *entry_id;
    if (auto entry = actions::journal_load(journal, *entry_id)) {
      outcome.undoable = can_undo(*entry, now);
    }
    return outcome;
  }

  outcome.entry_id = *entry_id;
  outcome.ok = true;
  outcome.changed = std::move(changed);
  if (auto entry = actions::journal_load(journal, *entry_id)) {
    outcome.undoable = can_undo(*entry, now);
    outcome.freed_bytes = actions::sum_freed_bytes(entry->steps);
  }
  return outcome;
}

}  // namespace

bool within_undo_window(std::int64_t now, std::int64_t created_at) {
  if (created_at >= now) return true;
  // Unsigned, so a far-off created_at cannot overflow the difference.
  return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(created_at) <
         static_cast<std::uint64_t>(kUndoWindowSecs);
}

bool left_changed(const JournalEntry& entry) {
  return entry.status == EntryStatus::failed &&
         std::ranges::any_of(entry.steps, [](const JournalStep& step) { return !step.undone; });
}

bool result_unknown(const JournalEntry& entry) {
  switch (entry.status) {
    case EntryStatus::failed:
      return std::ranges::any_of(
          entry.steps, [](const JournalStep& step) { return step.pending && !step.undone; });
    case EntryStatus::applying:
      return std::ranges::any_of(entry.steps, [](const JournalStep& step) { return !step.undone; });
    case EntryStatus::applied:
    case EntryStatus::undone:
      return false;
  }
  return false;
}

bool can_undo(const JournalEntry& entry, std::int64_t now) {
  if (!actions::all_actions_reversible(actions::action_ids(entry.steps))) return false;
  // What a failed fix left on the PC stays undoable for as long as it is there.
  if (left_changed(entry)) return true;
  return entry.status == EntryStatus::applied && within_undo_window(now, entry.created_at);
}

OrderedJson fix_outcome_to_json(const FixOutcome& outcome) {
  OrderedJson out = OrderedJson::object();
  out["finding_id"] = outcome.finding_id;
  out["recipe_id"] = outcome.recipe_id;
  out["entry_id"] = optional_json(outcome.entry_id);
  out["ok"] = outcome.ok;
  out["changed"] = OrderedJson::array();
  for (const auto& key : outcome.changed) out["changed"].push_back(key);
  out["undoable"] = outcome.undoable;
  out["freed_bytes"] = optional_json(outcome.freed_bytes);
  out["result_unknown"] = outcome.result_unknown;
  out["journal_failed"] = outcome.journal_failed;
  out["blocked_by"] = optional_json(outcome.blocked_by);
  out["blocked_undoable"] = outcome.blocked_undoable;
  return out;
}

OrderedJson apply_report_to_json(const ApplyReport& report) {
  OrderedJson out = OrderedJson::object();
  out["outcomes"] = OrderedJson::array();
  for (const auto& outcome : report.outcomes) {
    out["outcomes"].push_back(fix_outcome_to_json(outcome));
  }
  out["restore_point"] = report.restore_point;
  return out;
}

OrderedJson history_item_to_json(const HistoryItem& item) {
  OrderedJson out = OrderedJson::object();
  out["id"] = item.id;
  out["created_at"] = item.created_at;
  out["title_key"] = item.title_key;
  out["status"] = base::enum_name(item.status);
  out["can_undo"] = item.can_undo;
  out["reversible"] = item.reversible;
  out["freed_bytes"] = optional_json(item.freed_bytes);
  out["result_unknown"] = item.result_unknown;
  out["left_undone"] = item.left_undone;
  return out;
}

HistoryItem history_item(const JournalEntry& entry, std::int64_t now) {
  HistoryItem item;
  item.id = entry.id;
  item.created_at = entry.created_at;
  item.title_key = entry.title_key;
  item.status = entry.status;
  item.reversible = actions::all_actions_reversible(actions::action_ids(entry.steps));
  item.can_undo = can_undo(entry, now);
  item.freed_bytes = actions::sum_freed_bytes(entry.steps);
  item.result_unknown = result_unknown(entry);
  item.left_undone = entry.status == EntryStatus::failed && entry.left_undone;
  return item;
}

CommandResult apply_fixes_with_catalog(const actions::RecipeCatalog& catalog,
                                       const std::shared_ptr<GuardedJournal>& journal,
                                       const core::Platform& platform,
                                       const std::vector<FixRequest>& fixes, const Clock& clock) {
  if (!journal) return std::unexpected(std::string(kJournalUnavailable));
  ApplyReport report;
  {
    // Held across every platform call, so no history, undo or other apply sees a fix half done.
    std::lock_guard lock(journal->mutex);
    const std::int64_t now = clock();
    report.restore_point = make_restore_point(catalog, platform, fixes);
    for (const auto& fix : fixes) {
      report.outcomes.push_back(apply_one(catalog, journal->journal, platform, fix, now));
    }
  }
  return apply_report_to_json(report);
}

CommandResult apply_job(const std::shared_ptr<GuardedJournal>& journal,
                        const core::Platform& platform, const std::vector<FixRequest>& fixes,
                        const Clock& clock) {
  return apply_fixes_with_catalog(actions::recipe_catalog(), journal, platform, fixes, clock);
}

CommandResult undo_job(const std::shared_ptr<GuardedJournal>& journal,
                       const core::Platform& platform, std::int64_t id, const Clock& clock) {
  if (!journal) return std::unexpected(std::string(kJournalUnavailable));
  std::lock_guard lock(journal->mutex);
  const actions::ActionRegistry registry;
  const std::int64_t now = clock();
  auto fail = [](const actions::JournalError& error) {
    return std::unexpected(actions::journal_error_message(error));
  };

  auto entry = actions::journal_load(journal->journal, id);
  if (!entry) return fail(entry.error());
  // What a failed fix left on the PC can be undone for as long as it is there; an applied fix
  // for the undo window.
  if (left_changed(*entry)) {
    // Steps put back before an error stay marked, so a later undo_fix continues from there. The
    // fix stays failed once all it left is put back: it never was applied.
    if (auto undone = actions::undo_leftover(journal->journal, *entry, registry, platform);
        !undone) {
      return fail(undone.error());
    }
    // All it left is back; should the mark not be written, History only tells it less exactly.
    base::ignore_error(actions::mark_left_undone(journal->journal, id),
                       "the fix reads as one that changed nothing");
    return OrderedJson(nullptr);
  }
  if (entry->status != EntryStatus::applied || !within_undo_window(now, entry->created_at)) {
    return fail(actions::JournalError::no_longer_undoable());
  }
  if (auto undone = actions::undo_entry_steps(journal->journal, *entry, registry, platform);
      !undone) {
    return fail(undone.error());
  }
  if (auto set = actions::set_entry_status(journal->journal, id, EntryStatus::undone); !set) {
    return fail(set.error());
  }
  // A leftover an earlier fix left under this one (in a journal of a version before fixes put
  // back leftovers first) is no longer under a change in force: it goes back now, or at the
  // next start.
  base::ignore_error(actions::put_back_leftovers_of(journal->journal, registry, platform,
                                                    actions::action_ids(entry->steps)),
                     "what is left stays undoable and is tried again at the next start");
  return OrderedJson(nullptr);
}

CommandResult history_job(const std::shared_ptr<GuardedJournal>& journal, const Clock& clock) {
  if (!journal) return std::unexpected(std::string(kJournalUnavailable));
  std::vector<HistoryItem> items;
  {
    std::lock_guard lock(journal->mutex);
    const std::int64_t now = clock();
    TOVRIN_TRY_WRAP(entries, actions::journal_error_message,
                    actions::journal_history(journal->journal));
    items.reserve(entries->size());
    for (const auto& entry : *entries) items.push_back(history_item(entry, now));
  }
  OrderedJson out = OrderedJson::array();
  for (const auto& item : items) out.push_back(history_item_to_json(item));
  return out;
}

}  // namespace tovrin::shell
