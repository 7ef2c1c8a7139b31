// startup.disable: switches startup entries off; undo switches the same ones back on.

#include <fmt/format.h>

#include <algorithm>

#include "builtin_actions.hpp"
#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::actions {

using base::Json;

namespace {

constexpr std::size_t kMaxItems = 20;

struct StartupDisableArgs {
  std::vector<std::string> items;
};

[[nodiscard]] ActionResult<StartupDisableArgs> read_disable_args(const Json& args) {
  TOVRIN_TRY(items, read_action_arg(args, "items", base::read_string_list));
  if (items->empty() || items->size() > kMaxItems) {
    return std::unexpected(
        ActionError::invalid_params(fmt::format("items must contain 1..={} ids", kMaxItems)));
  }
  return StartupDisableArgs{std::move(*items)};
}

// An entry removed since (its program uninstalled) has nothing left to switch back on.
bool gone(const core::PlatformError& error) {
  return error.kind() == core::PlatformError::Kind::NotFound;
}

const core::StartupEntry* find_entry(const std::vector<core::StartupEntry>& entries,
                                     std::string_view id) {
  for (const auto& entry : entries) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

class StartupDisable final : public ReversibleAction {
 public:
  std::string_view id() const override { return "startup.disable"; }

  [[nodiscard]] ActionResult<std::vector<std::string>> describe(
      const Json& args, const core::Platform& platform) const override {
    TOVRIN_TRY(p, read_disable_args(args));
    TOVRIN_TRY_WRAP(entries, ActionError::platform, platform.startup_entries());
    std::vector<std::string> keys;
    for (const auto& id : p->items) {
      if (const auto* entry = find_entry(*entries, id)) {
        keys.push_back("action.startup_disable.item:" + entry->name);
      }
    }
    return keys;
  }

  // The requested entries that are on now, in the order apply would switch them off.
  [[nodiscard]] ActionResult<Json> prepare_rollback(const Json& args,
                                                    const core::Platform& platform) const override {
    TOVRIN_TRY(p, read_disable_args(args));
    TOVRIN_TRY_WRAP(entries, ActionError::platform, platform.startup_entries());
    std::vector<std::string> reenable;
    for (const auto& id : p->items) {
      const auto* entry = find_entry(*entries, id);
      if (entry && entry->enabled) reenable.push_back(id);
    }
    return document(reenable, p->items);
  }

  ActionResult<Json> apply(const Json& args, const core::Platform& platform) const override {
    TOVRIN_TRY(p, read_disable_args(args));
    // One list serves the whole call.
    TOVRIN_TRY_WRAP(entries, ActionError::platform, platform.startup_entries());

    // Every id is checked before the first write, so an unknown id changes nothing.
    for (const auto& id : p->items) {
      if (!find_entry(*entries, id)) {
        return std::unexpected(ActionError::invalid_params("unknown startup item " + id));
      }
    }

    std::vector<std::string> reenable;
    for (const auto& id : p->items) {
      if (!find_entry(*entries, id)->enabled) continue;
      if (auto done = platform.set_startup_enabled(id, false); !done) {
        // A failed step leaves no rollback document, so put back what this call switched off;
        // what cannot be put back travels with the error, to be recorded for undo.
        std::vector<std::string> still_off;
        for (auto it = reenable.rbegin(); it != reenable.rend(); ++it) {
          auto back = platform.set_startup_enabled(*it, true);
          if (!back && !gone(back.error())) still_off.insert(still_off.begin(), *it);
        }
        auto error = ActionError::platform(done.error());
        if (still_off.empty()) return std::unexpected(std::move(error));
        return std::unexpected(std::move(error).with_left_changed(document(still_off, p->items)));
      }
      reenable.push_back(id);
    }
    return document(reenable, p->items);
  }

  ActionResult<bool> verify(const Json& args, const core::Platform& platform) const override {
    TOVRIN_TRY(p, read_disable_args(args));
    TOVRIN_TRY_WRAP(entries, ActionError::platform, platform.startup_entries());
    for (const auto& id : p->items) {
      bool off = false;
      for (const auto& entry : *entries) {
        if (entry.id == id && !entry.enabled) {
          off = true;
          break;
        }
      }
      if (!off) return false;
    }
    return true;
  }

  ActionResult<void> undo(const Json& rollback, const core::Platform& platform) const override {
    TOVRIN_TRY(ids, reenable_list(rollback));
    for (const auto& id : *ids) {
      auto done = platform.set_startup_enabled(id, true);
      if (!done && !gone(done.error())) {
        return std::unexpected(ActionError::platform(done.error()));
      }
    }
    return {};
  }

  ActionResult<std::vector<std::string>> held_settings(const Json& rollback) const override {
    TOVRIN_TRY(ids, reenable_list(rollback));
    return unique_names(std::move(*ids));
  }

  // Every entry the step was asked to switch off, those it found already off included. A document
  // of a version before "items" names only what it switched off, so it may have been asked for
  // any entry.
  ActionResult<SettingSet> kept_settings(const Json& rollback) const override {
    TOVRIN_TRY(ids, reenable_list(rollback));
    return kept_list(rollback, "items", std::move(*ids));
  }

  ActionResult<Json> narrowed(const Json& rollback,
                              const std::vector<std::string>& settings) const override {
    TOVRIN_TRY(ids, reenable_list(rollback));
    std::erase_if(*ids, [&](const std::string& id) { return !has_name(settings, id); });
    return with_value(rollback, "reenable", std::move(*ids));
  }

 private:
  // "reenable": what undo switches back on. "items": every entry the step was asked to switch
  // off, those already off included, which a later step's leftovers are matched against.
  static Json document(const std::vector<std::string>& reenable,
                       const std::vector<std::string>& items) {
    return Json{{"items", items}, {"reenable", reenable}};
  }

  static ActionResult<std::vector<std::string>> reenable_list(const Json& rollback) {
    return rollback_list(rollback, "reenable");
  }
};

}  // namespace

const Action& startup_disable_action() {
  static const StartupDisable action{};
  return action;
}

}  // namespace tovrin::actions
