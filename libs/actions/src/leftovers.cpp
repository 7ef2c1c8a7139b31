#include "tovrin/actions/leftovers.hpp"

#include <algorithm>
#include <optional>

#include "tovrin/base/result.hpp"

namespace tovrin::actions {
namespace {

// What the steps of `action` in force after `entry` keep as their fixes wanted. A document that
// cannot be read may keep anything: nothing is put back under it.
[[nodiscard]] JournalResult<SettingSet> kept_after(Journal& journal, const JournalEntry& entry,
                                                   const ReversibleAction& action) {
  TOVRIN_TRY(later, steps_in_force_after(journal, entry.id, action.id()));
  SettingSet kept;
  for (const auto& step : *later) {
    if (!step.rollback) return SettingSet::every();
    auto settings = action.kept_settings(*step.rollback);
    if (!settings || settings->all) return SettingSet::every();
    for (auto& name : settings->names) {
      if (!kept.contains(name)) kept.names.push_back(std::move(name));
    }
  }
  return kept;
}

// Whether a step goes back whole, or only as far as no later step in force keeps its settings.
enum class Under { later_fixes_too, no_later_fix };

// Puts back one step, as far as `under` allows; whether some of it stays held.
[[nodiscard]] JournalResult<bool> put_back_step(Journal& journal, const JournalEntry& entry,
                                                std::int64_t idx, const ReversibleAction& action,
                                                const core::Platform& platform, Under under) {
  const base::Json& rollback = entry.steps[static_cast<std::size_t>(idx)].rollback;
  // The settings that go back now, and those a later step in force keeps.
  std::vector<std::string> free;
  std::vector<std::string> kept;
  if (under == Under::no_later_fix) {
    TOVRIN_TRY_WRAP(held, JournalError::action, action.held_settings(rollback));
    if (!held->empty()) {
      TOVRIN_TRY(later, kept_after(journal, entry, action));
      for (auto& name : *held) (later->contains(name) ? kept : free).push_back(std::move(name));
    }
  }
  // The action runs outside the journal's lock: it may take long and reaches the PC.
  if (kept.empty()) {
    TOVRIN_TRY_VOID_WRAP(JournalError::action, action.undo(rollback, platform));
    TOVRIN_TRY_VOID(mark_step_undone(journal, entry.id, idx));
    return false;
  }
  if (!free.empty()) {
    TOVRIN_TRY_WRAP(part, JournalError::action, action.narrowed(rollback, free));
    TOVRIN_TRY_WRAP(rest, JournalError::action, action.narrowed(rollback, kept));
    TOVRIN_TRY_VOID_WRAP(JournalError::action, action.undo(*part, platform));
    // Should this fail, the part put back is put back again next time, which is harmless.
    TOVRIN_TRY_VOID(narrow_step(journal, entry.id, idx, base::to_compact_text(*rest)));
  }
  return true;
}

// Newest step first; the first failure stops the entry, so no older step of it is put back under
// a newer one that is still there. Steps that cannot be undone have nothing to put back.
[[nodiscard]] JournalResult<void> put_back_entry(Journal& journal, const JournalEntry& entry,
                                                 const ActionRegistry& registry,
                                                 const core::Platform& platform, Under under) {
  bool held = false;
  for (std::size_t i = entry.steps.size(); i-- > 0;) {
    const JournalStep& step = entry.steps[i];
    if (step.undone) continue;
    const Action* action = registry.find_action(step.action_id);
    if (!action) return std::unexpected(JournalError::unknown_action(step.action_id));
    const ReversibleAction* reversible = action->as_reversible();
    if (!reversible) continue;
    TOVRIN_TRY(kept, put_back_step(journal, entry, static_cast<std::int64_t>(i), *reversible,
                                   platform, under));
    held = held || *kept;
  }
  // No longer being applied: what it still holds is held under a later fix.
  if (entry.status == EntryStatus::applying) {
    TOVRIN_TRY_VOID(set_entry_status(journal, entry.id, EntryStatus::failed));
  }
  if (!held) {
    base::ignore_error(clear_unsettled(journal, entry.id),
                       "an entry left marked is only looked at again");
  }
  return {};
}

// Whether the entry holds a leftover of one of `action_ids`: a step of it not undone that could
// be undone.
bool holds_leftover_of(const JournalEntry& entry, const ActionRegistry& registry,
                       std::span<const std::string_view> action_ids) {
  return std::ranges::any_of(entry.steps, [&](const JournalStep& step) {
    const Action* action = registry.find_action(step.action_id);
    return !step.undone && action && action->reversible() &&
           std::ranges::find(action_ids, step.action_id) != action_ids.end();
  });
}

[[nodiscard]] std::expected<void, LeftoverStuck> put_back(
    Journal& journal, const ActionRegistry& registry, const core::Platform& platform,
    std::optional<std::span<const std::string_view>> only) {
  // Only a change that can be undone can be left behind.
  if (only && std::ranges::none_of(*only, [&](std::string_view id) {
        const Action* action = registry.find_action(id);
        return action && action->reversible();
      })) {
    return {};
  }
  auto ids = unsettled_entry_ids(journal);
  if (!ids) return std::unexpected(LeftoverStuck{0, std::move(ids).error()});
  std::optional<LeftoverStuck> stuck;
  for (auto id : *ids) {
    auto entry = journal_load(journal, id);
    // What an entry that cannot be read holds is unknown: it may hold anything.
    if (!entry) {
      if (!stuck) stuck = LeftoverStuck{id, std::move(entry).error()};
      continue;
    }
    if (only && !holds_leftover_of(*entry, registry, *only)) continue;
    if (auto done = put_back_entry(journal, *entry, registry, platform, Under::no_later_fix);
        !done && !stuck) {
      stuck = LeftoverStuck{id, std::move(done).error()};
    }
  }
  if (stuck) return std::unexpected(std::move(*stuck));
  return {};
}

}  // namespace

std::expected<void, LeftoverStuck> put_back_leftovers(Journal& journal,
                                                      const ActionRegistry& registry,
                                                      const core::Platform& platform) {
  return put_back(journal, registry, platform, std::nullopt);
}

std::expected<void, LeftoverStuck> put_back_leftovers_of(
    Journal& journal, const ActionRegistry& registry, const core::Platform& platform,
    std::span<const std::string_view> action_ids) {
  return put_back(journal, registry, platform, action_ids);
}

JournalResult<void> undo_leftover(Journal& journal, const JournalEntry& entry,
                                  const ActionRegistry& registry, const core::Platform& platform) {
  return put_back_entry(journal, entry, registry, platform, Under::later_fixes_too);
}

}  // namespace tovrin::actions
