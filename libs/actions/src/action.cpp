/*
 * Default behaviours of the action interface and the registry of built-in actions.
 * IrreversibleAction stores an empty rollback object and refuses every undo, and Action::verify
 * passes unless an action overrides it. ActionRegistry holds pointers to the process-wide action
 * objects in a fixed order, and find_action returns the first one whose id matches.
 */
#include "tovrin/actions/action.hpp"

#include <algorithm>

#include "builtin_actions.hpp"

namespace tovrin::actions {

std::string ActionError::display() const {
  switch (kind_) {
    case Kind::InvalidParams:
      return "invalid params: " + text_;
    case Kind::Platform:
      // A platform error that carries no platform value displays as empty text.
      return platform_ ? platform_->display() : std::string();
    case Kind::Journal:
      return "journal: " + text_;
    case Kind::Irreversible:
      return "this change can't be undone";
  }
  return {};
}

ActionResult<bool> Action::verify(const base::Json&, const core::Platform&) const {
  return true;
}

// An empty object still gives the journal a document to store for the step; undo below refuses it
// anyway.
ActionResult<base::Json> IrreversibleAction::prepare_rollback(const base::Json&,
                                                              const core::Platform&) const {
  return base::Json::object();
}

ActionResult<void> IrreversibleAction::undo(const base::Json&, const core::Platform&) const {
  return std::unexpected(ActionError::irreversible());
}

bool SettingSet::contains(std::string_view name) const {
  // A set built with `all` contains every name, including names not in `names`.
  return all || std::ranges::find(names, name) != names.end();
}

ActionRegistry::ActionRegistry()
    : actions_{&startup_disable_action(), &disk_clean_action(),  &flush_dns_action(),
               &use_public_dns_action(),  &clear_proxy_action(), &enable_adapters_action(),
               &renew_ip_action()} {}

const Action* ActionRegistry::find_action(std::string_view id) const {
  for (const Action* action : actions_) {
    if (action->id() == id) return action;
  }
  return nullptr;
}

}  // namespace tovrin::actions
