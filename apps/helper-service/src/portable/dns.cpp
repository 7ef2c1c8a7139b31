#include "dns.hpp"

#include <algorithm>

#include "adapters.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/protocol/json_reader.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::service {

using protocol::JsonValue;

namespace {

[[nodiscard]] PlatformResult<void> check_name(const std::string& adapter) {
  TOVRIN_TRY_VOID_WRAP(PlatformError::os, protocol::validate_adapter_name(adapter));
  return {};
}

}  // namespace

PlatformResult<std::vector<base::Ipv4>> read_dns_servers(ToolRunner& runner,
                                                         const std::string& adapter) {
  TOVRIN_TRY_VOID(check_name(adapter));
  TOVRIN_TRY(out, run_script(runner, scripts::kReadDnsServers, {{"QVR_ADAPTER", adapter}}));
  return protocol::parse_name_servers(base::utf8_lossy(*out));
}

PlatformResult<std::vector<std::string>> list_dns_adapters(ToolRunner& runner) {
  TOVRIN_TRY(out, run_script(runner, scripts::kDnsAdapters, {}));
  TOVRIN_TRY_WRAP(doc, PlatformError::os, protocol::read_json(*out));
  if (doc->type != JsonValue::Type::array) {
    return std::unexpected(
        PlatformError::os(protocol::with_position(protocol::invalid_type(*doc, "a sequence"), *out,
                                                  doc->end)));
  }
  std::vector<std::string> names;
  for (const auto& item : doc->array) {
    if (item.type != JsonValue::Type::string) {
      return std::unexpected(PlatformError::os(
          protocol::with_position(protocol::invalid_type(item, "a string"), *out, item.end)));
    }
    names.push_back(item.string);
  }
  return names;
}

PlatformResult<void> set_dns_servers(ToolRunner& runner, const std::string& adapter,
                                     const std::vector<base::Ipv4>& servers) {
  TOVRIN_TRY_VOID(check_name(adapter));
  std::string joined;
  for (const auto& server : servers) {
    if (!joined.empty()) joined += ',';
    joined += base::format_ipv4(server);
  }
  TOVRIN_TRY_VOID(
      run_script(runner, scripts::kSetDnsServers, {{"QVR_ADAPTER", adapter}, {"QVR_DNS", joined}}));
  return {};
}

PlatformResult<std::vector<DnsSetting>> use_public_dns(ToolRunner& runner) {
  TOVRIN_TRY(adapters, list_dns_adapters(runner));
  const std::vector<base::Ipv4> public_dns(protocol::kPublicDns.begin(),
                                           protocol::kPublicDns.end());
  // Every adapter's servers are read before anything changes.
  std::vector<DnsSetting> to_change;
  for (const auto& name : *adapters) {
    TOVRIN_TRY(before, read_dns_servers(runner, name));
    if (*before == public_dns) continue;
    to_change.push_back({name, std::move(*before)});
  }
  if (to_change.empty()) return to_change;
  // The app puts them back with restore_dns and this list: one that request would refuse is
  // refused now.
  TOVRIN_TRY_VOID_WRAP(PlatformError::os, protocol::validate_dns_settings(to_change));
  std::vector<DnsSetting> changed;
  for (const auto& setting : to_change) {
    if (auto set = set_dns_servers(runner, setting.adapter, public_dns); !set) {
      std::vector<DnsSetting> left;
      for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
        if (!set_dns_servers(runner, it->adapter, it->servers)) left.insert(left.begin(), *it);
      }
      if (left.empty()) return std::unexpected(set.error());
      return std::unexpected(PlatformError(set.error()).with_left_changed({{}, std::move(left)}));
    }
    changed.push_back(setting);
  }
  return changed;
}

PlatformResult<void> restore_dns(ToolRunner& runner, const std::vector<DnsSetting>& settings) {
  TOVRIN_TRY(rows, list_adapters(runner));
  for (const auto& setting : settings) {
    bool listed = std::any_of(rows->begin(), rows->end(),
                              [&](const AdapterRow& row) { return row.name == setting.adapter; });
    if (!listed) return std::unexpected(PlatformError::not_found(setting.adapter));
  }
  for (const auto& setting : settings) {
    TOVRIN_TRY_VOID(set_dns_servers(runner, setting.adapter, setting.servers));
  }
  return {};
}

}  // namespace tovrin::service
