/*
 * Reads and sets adapters' DNS servers through scripts run by a ToolRunner, and switches every
 * listed DNS adapter to the public servers and back. list_dns_adapters parses the script's JSON
 * array of names. read_dns_servers and set_dns_servers pass a validated adapter name as
 * QVR_ADAPTER; set_dns_servers also passes the servers as one comma-joined QVR_DNS string.
 * use_public_dns returns the settings it replaced, and restore_dns writes those back after
 * checking that each adapter is in list_adapters' rows.
 */
#include "dns.hpp"

#include <algorithm>

#include "adapters.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/protocol/json_reader.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::service {

using protocol::JsonValue;

namespace {

[[nodiscard]] PlatformResult<void> check_name(const std::string& adapter) {
  if (auto ok = protocol::validate_adapter_name(adapter); !ok) {
    return std::unexpected(PlatformError::os(ok.error()));
  }
  return {};
}

}  // namespace

PlatformResult<std::vector<base::Ipv4>> read_dns_servers(ToolRunner& runner,
                                                         const std::string& adapter) {
  if (auto ok = check_name(adapter); !ok) return std::unexpected(ok.error());
  auto out = run_script(runner, scripts::kReadDnsServers, {{"QVR_ADAPTER", adapter}});
  if (!out) return std::unexpected(out.error());
  return protocol::parse_name_servers(base::utf8_lossy(*out));
}

PlatformResult<std::vector<std::string>> list_dns_adapters(ToolRunner& runner) {
  auto out = run_script(runner, scripts::kDnsAdapters, {});
  if (!out) return std::unexpected(out.error());
  auto doc = protocol::read_json(*out);
  if (!doc) return std::unexpected(PlatformError::os(doc.error()));
  // As with the adapter rows, faults carry the position in the script output of the value that was
  // refused.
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
  if (auto ok = check_name(adapter); !ok) return ok;
  std::string joined;
  for (const auto& server : servers) {
    if (!joined.empty()) joined += ',';
    joined += base::format_ipv4(server);
  }
  auto out = run_script(runner, scripts::kSetDnsServers,
                            {{"QVR_ADAPTER", adapter}, {"QVR_DNS", joined}});
  if (!out) return std::unexpected(out.error());
  return {};
}

PlatformResult<std::vector<DnsSetting>> use_public_dns(ToolRunner& runner) {
  auto adapters = list_dns_adapters(runner);
  if (!adapters) return std::unexpected(adapters.error());
  const std::vector<base::Ipv4> public_dns(protocol::kPublicDns.begin(),
                                           protocol::kPublicDns.end());
  // Every adapter's servers are read before anything changes.
  std::vector<DnsSetting> to_change;
  for (const auto& name : *adapters) {
    auto before = read_dns_servers(runner, name);
    if (!before) return std::unexpected(before.error());
    // An adapter whose servers already equal the public list, in the same order, is left out, so
    // it is neither changed here nor restored later.
    if (*before == public_dns) continue;
    to_change.push_back({name, std::move(*before)});
  }
  // When there is nothing to change, it returns before validating and changes nothing.
  if (to_change.empty()) return to_change;
  // The app puts them back with restore_dns and this list: one that request would refuse is
  // refused now.
  if (auto ok = protocol::validate_dns_settings(to_change); !ok) {
    return std::unexpected(PlatformError::os(ok.error()));
  }
  std::vector<DnsSetting> changed;
  for (const auto& setting : to_change) {
    // On a failure, the adapters already changed are set back in reverse order. Those that cannot
    // be set back are gathered in their original order, because each is inserted at the front
    // while walking backwards, and are carried in the error through with_left_changed.
    if (auto set = set_dns_servers(runner, setting.adapter, public_dns); !set) {
      std::vector<DnsSetting> left;
      for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
        if (!set_dns_servers(runner, it->adapter, it->servers)) left.insert(left.begin(), *it);
      }
      if (left.empty()) return std::unexpected(set.error());
      return std::unexpected(PlatformError(set.error()).with_left_changed({{}, std::move(left)}));
    }
    // Only settings that were actually applied are returned, each holding the servers that adapter
    // had before.
    changed.push_back(setting);
  }
  return changed;
}

PlatformResult<void> restore_dns(ToolRunner& runner, const std::vector<DnsSetting>& settings) {
  // Every adapter is checked before any is set, so one unknown name leaves all DNS settings as
  // they are.
  auto rows = list_adapters(runner);
  if (!rows) return std::unexpected(rows.error());
  for (const auto& setting : settings) {
    bool listed = std::any_of(rows->begin(), rows->end(),
                              [&](const AdapterRow& row) { return row.name == setting.adapter; });
    if (!listed) return std::unexpected(PlatformError::not_found(setting.adapter));
  }
  for (const auto& setting : settings) {
    // The first failure stops here, and the adapters before it stay restored.
    if (auto ok = set_dns_servers(runner, setting.adapter, setting.servers); !ok) return ok;
  }
  return {};
}

}  // namespace tovrin::service
