#pragma once

// What fixes that did not finish left on the PC, and putting it back. A leftover is a step not
// undone, of an action that can be undone, in an entry still applying (the fix was cut short),
// or failed (its own roll-back could not put everything back, or no answer came back). A new fix
// never lands on a leftover of its own actions: it is put back first, so at most one entry holds
// an unsettled change of a setting. Journals written before that rule may still hold a leftover
// under a later fix of the same setting; such a leftover is never put back while the later change
// is in force, which it would undo.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "tovrin/actions/action.hpp"
#include "tovrin/actions/journal.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::actions {

// An entry whose leftover is still on the PC after an attempt to put it back, and why.
struct LeftoverStuck {
  std::int64_t entry_id = 0;  // 0 when the journal could not even be listed
  JournalError error;
};

// Puts back every leftover, newest entry first and each entry's newest step first. A setting
// that a later step of the same action still in force keeps (a startup entry, an adapter, the
// proxy) stays with its entry, true in history and undoable, until that later step is undone.
// An entry left applying becomes failed once nothing of it is left but such settings. An entry
// that cannot be put back is left as it is, to be tried again; the others are still put back.
// Fails with the newest entry that could not be put back.
[[nodiscard]] std::expected<void, LeftoverStuck> put_back_leftovers(Journal& journal,
                                                                    const ActionRegistry& registry,
                                                                    const core::Platform& platform);

// The same for the entries holding a leftover of one of `action_ids` only (each entry put back
// whole): what a new fix of those actions must settle first, or the undo of one may settle now.
// Nothing to do when none of them can be undone.
[[nodiscard]] std::expected<void, LeftoverStuck> put_back_leftovers_of(
    Journal& journal, const ActionRegistry& registry, const core::Platform& platform,
    std::span<const std::string_view> action_ids);

// The user's undo of what one fix that did not finish left: all of it, newest step first, also a
// setting a later fix keeps, as undoing an older fix under a newer one does. Steps whose action
// cannot be undone have nothing to put back and are passed over. Each step is marked as soon as
// it is put back, so a failed call can be repeated.
[[nodiscard]] JournalResult<void> undo_leftover(Journal& journal, const JournalEntry& entry,
                                                const ActionRegistry& registry,
                                                const core::Platform& platform);

}  // namespace tovrin::actions
