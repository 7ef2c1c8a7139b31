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

Json dns_list(const std::vector<core::DnsSetting>& settings) {
  Json list = Json::array();
  for (const auto& setting : settings) {
    Json servers = Json::array();
    for (const auto& server : setting.servers) servers.push_back(base::format_ipv4(server));
    list.push_back(Json{{"adapter", setting.adapter}, {"servers", std::move(servers)}});
  }
  return list;
}

template <class Op>
[[nodiscard]] ActionResult<void> platform_call(Op&& op) {
  TOVRIN_TRY_VOID_WRAP(ActionError::platform, op());
  return {};
}

// Each network action describes itself with one fixed key, whatever its arguments.
template <class Kind>
class NetworkAction : public Kind {
 public:
  [[nodiscard]] ActionResult<std::vector<std::string>> describe(
      const Json&, const core::Platform&) const override {
    return std::vector<std::string>{"action." + std::string(this->id())};
  }
};

class FlushDns final : public NetworkAction<IrreversibleAction> {
 public:
  std::string_view id() const override { return "network.flush_dns"; }
  ActionResult<Json> apply(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_VOID_WRAP(ActionError::platform, platform.flush_dns());
    return Json::object();
  }
};

class RenewIp final : public NetworkAction<IrreversibleAction> {
 public:
  std::string_view id() const override { return "network.renew_ip"; }
  ActionResult<Json> apply(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_VOID_WRAP(ActionError::platform, platform.renew_ip());
    return Json::object();
  }
};

class UsePublicDns final : public NetworkAction<ReversibleAction> {
 public:
  std::string_view id() const override { return "network.use_public_dns"; }

  // Every connected adapter not yet on the public pair, with the servers it has now: the
  // helper service changes at most these.
  ActionResult<Json> prepare_rollback(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_WRAP(status, ActionError::platform, platform.network_status());
    std::vector<core::DnsSetting> previous;
    std::vector<std::string> connected;
    for (const auto& adapter : status->adapters) {
      if (!adapter.up) continue;
      connected.push_back(adapter.name);
      if (!on_public_pair(adapter)) previous.push_back({adapter.name, adapter.dns_servers});
    }
    if (!previous.empty()) {
      TOVRIN_TRY_VOID(undo_accepted(protocol::validate_dns_settings(previous)));
    }
    return document(previous, std::move(connected));
  }

  // The adapters found on the public pair are read first: the step keeps them as they are, and
  // its document says so.
  ActionResult<Json> apply(const Json&, const core::Platform& platform) const override {
    TOVRIN_TRY_WRAP(status, ActionError::platform, platform.network_status());
    std::vector<std::string> found;
    for (const auto& adapter : status->adapters) {
      if (adapter.up && on_public_pair(adapter)) found.push_back(adapter.name);
    }
    auto previous = platform.use_public_dns();
    if (!previous) {
      auto error = ActionError::platform(previous.error());
      const auto& left = previous.error().left_changed().dns;
      if (left.empty()) return std::unexpected(std::move(error));
      return std::unexpected(std::move(error).with_left_changed(document(left, std::move(found))));
    }
    return document(*previous, std::move(found));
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

  ActionResult<std::vector<std::string>> held_settings(const Json& rollback) const override {
    TOVRIN_TRY(settings, previous_settings(rollback));
    return adapter_names(*settings);
  }

  // The adapters it changed and those it found on the public pair. A document of a version
  // before "adapters" names only those it changed: one it did not change may have been on the
  // pair, so it may keep any.
  ActionResult<SettingSet> kept_settings(const Json& rollback) const override {
    TOVRIN_TRY(settings, previous_settings(rollback));
    return kept_list(rollback, "adapters", adapter_names(*settings));
  }

  ActionResult<Json> narrowed(const Json& rollback,
                              const std::vector<std::string>& adapters) const override {
    TOVRIN_TRY(settings, previous_settings(rollback));
    std::erase_if(*settings, [&](const core::DnsSetting& setting) {
      return !has_name(adapters, setting.adapter);
    });
    return with_value(rollback, "previous", dns_list(*settings));
  }

 private:
  static bool on_public_pair(const core::Adapter& adapter) {
    return std::ranges::equal(adapter.dns_servers, protocol::kPublicDns);
  }
  // "previous": the servers of each adapter the step changed, which undo sets back. "adapters":
  // every adapter the step leaves on the public pair, those it found there included, which a
  // leftover of an earlier step is matched against.
  static Json document(const std::vector<core::DnsSetting>& previous,
                       std::vector<std::string> found) {
    auto changed = adapter_names(previous);
    found.insert(found.end(), changed.begin(), changed.end());
    return Json{{"adapters", unique_names(std::move(found))}, {"previous", dns_list(previous)}};
  }
  static std::vector<std::string> adapter_names(const std::vector<core::DnsSetting>& settings) {
    std::vector<std::string> names;
    for (const auto& setting : settings) names.push_back(setting.adapter);
    return unique_names(std::move(names));
  }
  static ActionResult<std::vector<core::DnsSetting>> previous_settings(const Json& rollback) {
    TOVRIN_TRY_WRAP(
        settings, ActionError::invalid_params,
        protocol::dns_settings_from_json(base::FieldReader(rollback).value_or_null("previous")));
    return std::move(*settings);
  }
};

class ClearProxy final : public NetworkAction<ReversibleAction> {
 public:
  std::string_view id() const override { return "network.clear_proxy"; }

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
    if (!was_enabled(rollback)) return {};
    return platform_call([&] { return platform.set_proxy_enabled(true); });
  }

  ActionResult<std::vector<std::string>> held_settings(const Json& rollback) const override {
    if (!was_enabled(rollback)) return std::vector<std::string>{};
    return std::vector<std::string>{std::string(kProxy)};
  }

  // Every step of it leaves the one switch off.
  ActionResult<SettingSet> kept_settings(const Json&) const override { return SettingSet::every(); }

  ActionResult<Json> narrowed(const Json& rollback,
                              const std::vector<std::string>& settings) const override {
    return Json{{"was_enabled", was_enabled(rollback) && has_name(settings, kProxy)}};
  }

 private:
  static constexpr std::string_view kProxy = "proxy";

  // Whether the proxy was on before the change; anything but true means it was not.
  static bool was_enabled(const Json& rollback) {
    const Json& value = base::FieldReader(rollback).value_or_null("was_enabled");
    return value.is_boolean() && value.get<bool>();
  }
};

class EnableAdapters final : public NetworkAction<ReversibleAction> {
 public:
  std::string_view id() const override { return "network.enable_adapters"; }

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
    TOVRIN_TRY(names, rollback_list(rollback, "enabled"));
    if (names->empty()) return {};
    return platform_call([&] { return platform.disable_adapters(*names); });
  }

  ActionResult<std::vector<std::string>> held_settings(const Json& rollback) const override {
    TOVRIN_TRY(names, rollback_list(rollback, "enabled"));
    return unique_names(std::move(*names));
  }

  // Every step of it leaves every adapter on, those it found on included.
  ActionResult<SettingSet> kept_settings(const Json&) const override { return SettingSet::every(); }

  ActionResult<Json> narrowed(const Json& rollback,
                              const std::vector<std::string>& adapters) const override {
    TOVRIN_TRY(names, rollback_list(rollback, "enabled"));
    std::erase_if(*names, [&](const std::string& name) { return !has_name(adapters, name); });
    return Json{{"enabled", std::move(*names)}};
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
