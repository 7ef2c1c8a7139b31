#include "commands.hpp"

namespace tovrin::shell {

// Stand-in until the start-up recovery of the router's branch lands; same contract.
void recover_interrupted_fixes(actions::Journal& journal, const core::Platform& platform) {
  const actions::ActionRegistry registry;
  auto ids = actions::entry_ids_with_status(journal, actions::EntryStatus::applying);
  if (!ids) return;
  for (auto id : *ids) {
    auto entry = actions::journal_load(journal, id);
    if (!entry) return;
    // Steps undone stay marked, so the next start resumes where this one stopped.
    if (!actions::undo_entry_steps(journal, *entry, registry, platform)) return;
    if (!actions::set_entry_status(journal, id, actions::EntryStatus::failed)) return;
  }
}

}  // namespace tovrin::shell
