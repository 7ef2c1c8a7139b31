#include "commands.hpp"

#include "tovrin/base/result.hpp"

namespace tovrin::shell {

// Errors are absorbed: an entry that cannot be read or rolled back stays as it is (its undone
// steps stay marked, so the next start resumes where this one stopped) and the recovery goes on
// with the next entry. Only a failure to list the entries ends it. A step written ahead and
// never completed is rolled back with the document written ahead, which covers whatever it may
// have changed; a step that cannot be undone has nothing to put back and is passed over.
//
// A start never changes a setting that a later fix changed since: what an unfinished fix left on
// settings that a later fix still in force changed again is first handed over to that later fix
// (fold_stacked_leftovers), whose undo then puts back what was there before both; only the rest
// is rolled back here.
void recover_interrupted_fixes(actions::Journal& journal, const core::Platform& platform) {
  const actions::ActionRegistry registry;
  base::ignore_error(actions::fold_stacked_leftovers(journal, registry),
                     "a leftover not handed over yet is handed over at the next start");
  auto ids = actions::entry_ids_with_status(journal, actions::EntryStatus::applying);
  if (!ids) return;
  for (auto id : *ids) {
    auto entry = actions::journal_load(journal, id);
    if (!entry) continue;
    if (!actions::roll_back_entry_steps(journal, *entry, registry, platform)) continue;
    base::ignore_error(actions::set_entry_status(journal, id, actions::EntryStatus::failed),
                       "an entry left applying is tried again at the next start");
  }

  // Failed fixes that left changes their roll-back could not undo (or whose outcome was never
  // known) are tried again, newest first as stacked changes are undone; they stay failed.
  auto left = actions::entry_ids_left_changed(journal, registry);
  if (!left) return;
  for (auto it = left->rbegin(); it != left->rend(); ++it) {
    auto entry = actions::journal_load(journal, *it);
    if (!entry) continue;
    base::ignore_error(actions::roll_back_entry_steps(journal, *entry, registry, platform),
                       "what is still left stays undoable and is tried again at the next start");
  }
}

}  // namespace tovrin::shell
