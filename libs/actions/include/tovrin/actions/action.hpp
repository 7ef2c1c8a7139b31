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

  // "invalid params: {}", the platform error's own text, "verification failed", "journal: {}",
  // "this change can't be undone".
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

// One kind of change to the PC. Actions are stateless: one shared instance of each exists for
// the whole process, and everything an undo needs travels in the rollback document that apply
// returns. Arguments are only read.
class Action {
 public:
  virtual ~Action() = default;

  virtual std::string_view id() const = 0;
  virtual bool reversible() const = 0;

  // The change keys of what apply would do; never changes the PC.
  [[nodiscard]] virtual ActionResult<std::vector<std::string>> describe(
      const base::Json& args, const core::Platform& platform) const = 0;
  // Reads, before the change, what apply may change and returns the rollback document that puts
  // it back; the journal holds it while apply runs, so a crash leaves nothing unrecorded. Undoing
  // it must be harmless for whatever apply did not get to change (switching on an entry that is
  // on, restoring DNS servers already in place). Refuses, changing nothing, a change whose undo
  // the PC would not accept. The interface's default, for actions that cannot be undone: an
  // empty object.
  [[nodiscard]] virtual ActionResult<base::Json> prepare_rollback(
      const base::Json& args, const core::Platform& platform) const;
  // Makes the change; the rollback document (a JSON object) only when the whole step succeeded.
  // A failure leaves nothing changed, or says in the error what it left (left_changed).
  [[nodiscard]] virtual ActionResult<base::Json> apply(const base::Json& args,
                                                       const core::Platform& platform) const = 0;
  // Whether the change took effect; same arguments as apply, never changes the PC.
  [[nodiscard]] virtual ActionResult<bool> verify(const base::Json& args,
                                                  const core::Platform& platform) const;
  // Reverses the change from the rollback document (a non-object counts as an empty object).
  [[nodiscard]] virtual ActionResult<void> undo(const base::Json& rollback,
                                                const core::Platform& platform) const;
  // Hands what an earlier step of this action left on the PC to a later step of it that changed
  // the same settings since: the later document extended so that its undo puts back what was
  // there before both, and what of the earlier document the later step did not touch (none when
  // it touched all). None at all when the later step touched none of it. A later public DNS,
  // proxy or adapters step sets every adapter, the proxy or every adapter as it wants them, so
  // it touches all an earlier one changed; a startup step touches the entries it was asked to
  // switch off, also those it found already off. Never touches the PC. The interface's default,
  // for actions that cannot be undone: ActionError::Irreversible.
  struct Fold {
    base::Json later;
    std::optional<base::Json> earlier_left;
  };
  [[nodiscard]] virtual ActionResult<std::optional<Fold>> fold_rollback(
      const base::Json& earlier, const base::Json& later) const;

 protected:
  Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;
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
