#pragma once

#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/base/json.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::actions {

// The error of fix planning and of the actions.
class [[nodiscard]] ActionError {
 public:
  enum class Kind { InvalidParams, Platform, Journal, Irreversible };

  static ActionError invalid_params(std::string text) {
    return {Kind::InvalidParams, std::move(text), std::nullopt};
  }
  static ActionError platform(core::PlatformError error) {
    return {Kind::Platform, {}, std::move(error)};
  }
  // `text` is the journal error's display text.
  static ActionError journal(std::string text) {
    return {Kind::Journal, std::move(text), std::nullopt};
  }
  static ActionError irreversible() { return {Kind::Irreversible, {}, std::nullopt}; }

  // The same error, carrying the rollback document of what the failed apply left changed and
  // could not put back itself, so the caller can record it for undo.
  ActionError with_left_changed(base::Json rollback) && {
    left_changed_ = std::move(rollback);
    return std::move(*this);
  }

  Kind kind() const { return kind_; }
  // The text of InvalidParams and Journal; empty for the other kinds.
  const std::string& text() const { return text_; }
  // Present for Platform only.
  const std::optional<core::PlatformError>& platform_error() const { return platform_; }
  // Absent when the failed apply left nothing changed.
  const std::optional<base::Json>& left_changed() const { return left_changed_; }
  // The platform asked for a change and got no answer: it may have been made, or may still be.
  bool unknown_outcome() const { return platform_ && platform_->unknown_outcome(); }

  // "invalid params: {}", the platform error's own text, "journal: {}", "this change can't be
  // undone".
  std::string display() const;

  friend bool operator==(const ActionError&, const ActionError&) = default;

 private:
  ActionError(Kind kind, std::string text, std::optional<core::PlatformError> platform)
      : kind_(kind), text_(std::move(text)), platform_(std::move(platform)) {}
  Kind kind_;
  std::string text_;
  std::optional<core::PlatformError> platform_;
  std::optional<base::Json> left_changed_;
};

template <class T>
using ActionResult = std::expected<T, ActionError>;

class ReversibleAction;

// One kind of change to the PC. Actions are stateless: one shared instance of each exists for
// the whole process, and everything an undo needs travels in the rollback document that apply
// returns. Arguments are only read. Every action is either an IrreversibleAction or a
// ReversibleAction; which one fixes what the journal may do with its steps.
class Action {
 public:
  virtual ~Action() = default;

  virtual std::string_view id() const = 0;
  virtual bool reversible() const = 0;
  // This action's undo and journal operations, or null when its change cannot be put back.
  virtual const ReversibleAction* as_reversible() const { return nullptr; }

  // The change keys of what apply would do; never changes the PC.
  [[nodiscard]] virtual ActionResult<std::vector<std::string>> describe(
      const base::Json& args, const core::Platform& platform) const = 0;
  // Reads, before the change, what apply may change and returns the rollback document that puts
  // it back; the journal holds it while apply runs, so a crash leaves nothing unrecorded. Undoing
  // it must be harmless for whatever apply did not get to change (switching on an entry that is
  // on, restoring DNS servers already in place). Refuses, changing nothing, a change whose undo
  // the PC would not accept.
  [[nodiscard]] virtual ActionResult<base::Json> prepare_rollback(
      const base::Json& args, const core::Platform& platform) const = 0;
  // Makes the change; the rollback document (a JSON object) only when the whole step succeeded.
  // A failure leaves nothing changed, or says in the error what it left (left_changed).
  [[nodiscard]] virtual ActionResult<base::Json> apply(const base::Json& args,
                                                       const core::Platform& platform) const = 0;
  // Whether the change took effect; same arguments as apply, never changes the PC.
  [[nodiscard]] virtual ActionResult<bool> verify(const base::Json& args,
                                                  const core::Platform& platform) const;
  // Reverses the change from the rollback document (a non-object counts as an empty object).
  [[nodiscard]] virtual ActionResult<void> undo(const base::Json& rollback,
                                                const core::Platform& platform) const = 0;

 protected:
  Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;
};

// A change that cannot be put back (cleaned files, a flushed cache): nothing to write ahead, and
// its undo refuses.
class IrreversibleAction : public Action {
 public:
  bool reversible() const final { return false; }
  [[nodiscard]] ActionResult<base::Json> prepare_rollback(const base::Json&,
                                                          const core::Platform&) const final;
  [[nodiscard]] ActionResult<void> undo(const base::Json&, const core::Platform&) const final;
};

// Settings of one action, by name: startup entry ids, adapter names, or the one proxy switch.
struct SettingSet {
  // Every setting of the action: a document that cannot tell which ones it keeps.
  bool all = false;
  std::vector<std::string> names;

  static SettingSet every() { return {true, {}}; }
  static SettingSet only(std::vector<std::string> names) { return {false, std::move(names)}; }

  bool contains(std::string_view name) const;
  friend bool operator==(const SettingSet&, const SettingSet&) = default;
};

// A change that can be put back. Besides its undo, it answers what the journal asks of its
// rollback documents so that a step left on the PC by a fix that did not finish is never put back
// under a later fix that set the same setting: each answer is the action's own, none has a
// default, and a document that cannot be read is an error, never "nothing".
class ReversibleAction : public Action {
 public:
  bool reversible() const final { return true; }
  const ReversibleAction* as_reversible() const final { return this; }

  [[nodiscard]] ActionResult<base::Json> prepare_rollback(
      const base::Json& args, const core::Platform& platform) const override = 0;
  [[nodiscard]] ActionResult<void> undo(const base::Json& rollback,
                                        const core::Platform& platform) const override = 0;

  // The settings that undo with this document changes back, each named once.
  [[nodiscard]] virtual ActionResult<std::vector<std::string>> held_settings(
      const base::Json& rollback) const = 0;
  // The settings that a step with this document keeps as its fix wanted them while the step is in
  // force: those it changed, and those it found already so where the document tells; all of them
  // where it cannot tell.
  [[nodiscard]] virtual ActionResult<SettingSet> kept_settings(
      const base::Json& rollback) const = 0;
  // The same document, changing back only `settings` (some of held_settings).
  [[nodiscard]] virtual ActionResult<base::Json> narrowed(
      const base::Json& rollback, const std::vector<std::string>& settings) const = 0;
};

// The well-known web host that network.use_public_dns resolves, through the system resolver, to
// verify that name resolution works with the new servers.
inline constexpr std::string_view kVerifyHost = "www.microsoft.com";

// The actions in fixed order: startup.disable, disk.clean, network.flush_dns,
// network.use_public_dns, network.clear_proxy, network.enable_adapters, network.renew_ip.
// Cheap to build; holds only references to the process-wide action objects.
class ActionRegistry {
 public:
  ActionRegistry();

  std::span<const Action* const> actions() const { return actions_; }
  // The action whose id equals `id` byte for byte, or nullptr.
  const Action* find_action(std::string_view id) const;

 private:
  std::array<const Action*, 7> actions_;
};

}  // namespace tovrin::actions
