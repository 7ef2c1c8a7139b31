// The five network actions. None reads its arguments; each describes itself with one fixed key.

#include <algorithm>

#include "builtin_actions.hpp"
#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/protocol/dns_setting.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::actions {

using base::Json;

namespace {

// A change whose undo the helper service would refuse is refused before it is made.
[[nodiscard]] ActionResult<void> undo_accepted(std::expected<void, std::string> checked) {
  if (!checked)
    return std::unexpected(ActionError::platform(core::PlatformError::os(checked.error())));
  return {};
}

Json previous_json(const std::vector<core::DnsSetting>& settings) {
  Json list = Json::array();
  for (const auto& setting : settings) {
    Json servers = Json::array();
    for (const auto& server : setting.servers) servers.push_back(base::format_ipv4(server));
    list.push_back(Json{{"adapter", setting.adapter}, {"servers", std::move(servers)}});
  }
  return Json{{"previous", std::move(list)}};
}

template <class Op>
[[nodiscard]] ActionResult<void> platform_call(Op&& op) {
  TOVRIN_TRY_VOID_WRAP(ActionError::platform, op());
  return {};
}

class NetworkAction : public Action {
 public:
  [[nodiscard]] ActionResult<std::vector<std::string>> describe(
      const Json&, const core::Platform&) const override {
    return std::vector<std::string>{"action." + std::string(id())};
  }
};

class FlushDns final : public NetworkAction {
 public:
  std::string_view id() const override { return "network.flush_dns"; }
  bool reversible() const override { return false; }
  ActionResult<Json> apply(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_VOID_WRAP(ActionError::platform, platform.flush_dns());
    return Json::object();
  }
};

class RenewIp final : public NetworkAction {
 public:
  std::string_view id() const override { return "network.renew_ip"; }
  bool reversible() const override { return false; }
  ActionResult<Json> apply(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_VOID_WRAP(ActionError::platform, platform.renew_ip());
    return Json::object();
  }
};

class UsePublicDns final : public NetworkAction {
 public:
  std::string_view id() const override { return "network.use_public_dns"; }
  bool reversible() const override { return true; }

  // Every connected adapter not yet on the public pair, with the servers it has now: the
  // helper service changes at most these.
  ActionResult<Json> prepare_rollback(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_WRAP(status, ActionError::platform, platform.network_status());
    std::vector<core::DnsSetting> previous;
    for (const auto& adapter : status->adapters) {
      if (!adapter.up || std::ranges::equal(adapter.dns_servers, protocol::kPublicDns)) continue;
      previous.push_back({adapter.name, adapter.dns_servers});
    }
    if (!previous.empty()) {
      TOVRIN_TRY_VOID(undo_accepted(protocol::validate_dns_settings(previous)));
    }
    return previous_json(previous);
  }

  ActionResult<Json> apply(const Json&, const core::Platform& platform) const override {
    auto previous = platform.use_public_dns();
    if (!previous) {
      auto error = ActionError::platform(previous.error());
      const auto& left = previous.error().left_changed().dns;
      if (left.empty()) return std::unexpected(std::move(error));
      return std::unexpected(std::move(error).with_left_changed(previous_json(left)));
    }
    return previous_json(*previous);
  }

  ActionResult<bool> verify(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_WRAP(resolves, ActionError::platform,
                    platform.dns_resolves(std::string(kVerifyHost), false));
    return *resolves;
  }

  ActionResult<void> undo(const Json& rollback, const core::Platform& platform) const override {
    TOVRIN_TRY(settings, previous_settings(rollback));
    if (settings->empty()) return {};
    return platform_call([&] { return platform.restore_dns(*settings); });
  }

  // An adapter both changed keeps the servers it had before the earlier one.
  ActionResult<std::optional<Fold>> fold_rollback(const Json& earlier,
                                                  const Json& later) const override {
    TOVRIN_TRY(before, previous_settings(earlier));
    TOVRIN_TRY(after, previous_settings(later));
    for (auto& setting : *before) {
      auto same = std::ranges::find(*after, setting.adapter, &core::DnsSetting::adapter);
      if (same != after->end()) {
        *same = std::move(setting);
      } else {
        after->push_back(std::move(setting));
      }
    }
    return Fold{previous_json(*after), std::nullopt};
  }

 private:
  static ActionResult<std::vector<core::DnsSetting>> previous_settings(const Json& rollback) {
    TOVRIN_TRY_WRAP(
        settings, ActionError::invalid_params,
        protocol::dns_settings_from_json(base::FieldReader(rollback).value_or_null("previous")));
    return std::move(*settings);
  }
};

class ClearProxy final : public NetworkAction {
 public:
  std::string_view id() const override { return "network.clear_proxy"; }
  bool reversible() const override { return true; }

  ActionResult<Json> prepare_rollback(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_WRAP(status, ActionError::platform, platform.network_status());
    return Json{{"was_enabled", status->proxy_enabled}};
  }

  ActionResult<Json> apply(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_WRAP(status, ActionError::platform, platform.network_status());
    const bool was_enabled = status->proxy_enabled;
    if (was_enabled) {
      TOVRIN_TRY_VOID_WRAP(ActionError::platform, platform.set_proxy_enabled(false));
    }
    return Json{{"was_enabled", was_enabled}};
  }

  ActionResult<bool> verify(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_WRAP(status, ActionError::platform, platform.network_status());
    return !status->proxy_enabled;
  }

  ActionResult<void> undo(const Json& rollback, const core::Platform& platform) const override {
    const Json& was_enabled = base::FieldReader(rollback).value_or_null("was_enabled");
    if (!(was_enabled.is_boolean() && was_enabled.get<bool>())) return {};
    return platform_call([&] { return platform.set_proxy_enabled(true); });
  }

  // The proxy was on before both when either found it on.
  ActionResult<std::optional<Fold>> fold_rollback(const Json& earlier,
                                                  const Json& later) const override {
    const auto on = [](const Json& rollback) {
      const Json& value = base::FieldReader(rollback).value_or_null("was_enabled");
      return value.is_boolean() && value.get<bool>();
    };
    return Fold{Json{{"was_enabled", on(earlier) || on(later)}}, std::nullopt};
  }
};

class EnableAdapters final : public NetworkAction {
 public:
  std::string_view id() const override { return "network.enable_adapters"; }
  bool reversible() const override { return true; }

  // The adapters that are off now: the helper service turns on at most these.
  ActionResult<Json> prepare_rollback(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_WRAP(status, ActionError::platform, platform.network_status());
    std::vector<std::string> disabled;
    for (const auto& adapter : status->adapters) {
      if (adapter.disabled) disabled.push_back(adapter.name);
    }
    if (!disabled.empty()) {
      TOVRIN_TRY_VOID(undo_accepted(protocol::validate_adapter_list(disabled)));
    }
    return Json{{"enabled", disabled}};
  }

  ActionResult<Json> apply(const Json&, const core::Platform& platform) const override {
    auto enabled = platform.enable_adapters();
    if (!enabled) {
      auto error = ActionError::platform(enabled.error());
      const auto& left = enabled.error().left_changed().adapters;
      if (left.empty()) return std::unexpected(std::move(error));
      return std::unexpected(std::move(error).with_left_changed(Json{{"enabled", left}}));
    }
    return Json{{"enabled", *enabled}};
  }

  ActionResult<bool> verify(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_WRAP(status, ActionError::platform, platform.network_status());
    for (const auto& adapter : status->adapters) {
      if (adapter.usable) return true;
    }
    return false;
  }

  ActionResult<void> undo(const Json& rollback, const core::Platform& platform) const override {
    TOVRIN_TRY_WRAP(names, ActionError::invalid_params,
                    base::read_string_list(base::FieldReader(rollback).value_or_null("enabled")));
    if (names->empty()) return {};
    return platform_call([&] { return platform.disable_adapters(*names); });
  }

  ActionResult<std::optional<Fold>> fold_rollback(const Json& earlier,
                                                  const Json& later) const override {
    TOVRIN_TRY_WRAP(before, ActionError::invalid_params,
                    base::read_string_list(base::FieldReader(earlier).value_or_null("enabled")));
    TOVRIN_TRY_WRAP(after, ActionError::invalid_params,
                    base::read_string_list(base::FieldReader(later).value_or_null("enabled")));
    for (auto& name : *before) {
      if (std::ranges::find(*after, name) == after->end()) after->push_back(std::move(name));
    }
    return Fold{Json{{"enabled", std::move(*after)}}, std::nullopt};
  }
};

}  // namespace

const Action& flush_dns_action() {
  static const FlushDns action{};
  return action;
}
const Action& use_public_dns_action() {
  static const UsePublicDns action{};
  return action;
}
const Action& clear_proxy_action() {
  static const ClearProxy action{};
  return action;
}
const Action& enable_adapters_action() {
  static const EnableAdapters action{};
  return action;
}
const Action& renew_ip_action() {
  static const RenewIp action{};
  return action;
}

}  // namespace tovrin::actions
