/*
 * Reads, lists and sets the DNS servers of Windows adapters by running the PowerShell scripts from
 * dns.hpp through run_script, with every failure turned into a PlatformError. use_public_dns lists
 * the adapters and reads each one's servers. It then validates and records in the ChangeRecord the
 * settings it will replace, and sets the public servers one adapter at a time. When a set fails,
 * it puts the changed adapters back newest first and keeps recorded only those still changed.
 * restore_dns checks that every adapter is listed before setting any, then drops each record as
 * its adapter is put back.
 */
#include "dns.hpp"

#include <algorithm>

#include "adapters.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/protocol/json_reader.hpp"
#include "tovrin/protocol/member_reader.hpp"
#include "tovrin/protocol/messages.hpp"
#include "tovrin/protocol/quoted.hpp"

namespace tovrin::service {

using protocol::JsonValue;

namespace {

// The protocol's adapter-name rule, with its failure wrapped as an Os error, so read_dns_servers
// and set_dns_servers refuse a name before any script runs.
[[nodiscard]] PlatformResult<void> check_name(const std::string& adapter) {
  TOVRIN_TRY_VOID_WRAP(PlatformError::os, protocol::validate_adapter_name(adapter));
  return {};
}

}  // namespace

PlatformResult<std::vector<base::Ipv4>> read_dns_servers(Tools& tools, const std::string& adapter) {
  TOVRIN_TRY_VOID(check_name(adapter));
  TOVRIN_TRY(out, run_script(tools, scripts::kReadDnsServers, {{"QVR_ADAPTER", adapter}}));
  // The script's output goes through base::utf8_lossy before parse_name_servers reads the
  // addresses out of it.
  return protocol::parse_name_servers(base::utf8_lossy(*out));
}

PlatformResult<std::vector<std::string>> parse_dns_adapter_names(std::string_view out) {
  TOVRIN_TRY_WRAP(doc, PlatformError::os, protocol::read_json(out));
  const protocol::MemberReader reader(out);
  TOVRIN_TRY_VOID_WRAP(PlatformError::os,
                       reader.expect(*doc, JsonValue::Type::array, "a sequence"));
  std::vector<std::string> names;
  // Any item that is not a string fails the whole list; an empty array gives no names.
  for (const auto& item : doc->array) {
    TOVRIN_TRY_VOID_WRAP(PlatformError::os,
                         reader.expect(item, JsonValue::Type::string, "a string"));
    names.push_back(item.string);
  }
  return names;
}

PlatformResult<std::vector<std::string>> list_dns_adapters(Tools& tools) {
  TOVRIN_TRY(out, run_script(tools, scripts::kDnsAdapters, {}));
  return parse_dns_adapter_names(*out);
}

PlatformResult<void> set_dns_servers(Tools& tools, const std::string& adapter,
                                     const std::vector<base::Ipv4>& servers, Phase phase) {
  TOVRIN_TRY_VOID(check_name(adapter));
  std::string joined;
  for (const auto& server : servers) {
    if (!joined.empty()) joined += ',';
    joined += base::format_ipv4(server);
  }
  TOVRIN_TRY_VOID(run_script(tools, scripts::kSetDnsServers,
                             {{"QVR_ADAPTER", adapter}, {"QVR_DNS", joined}}, phase));
  return {};
}

namespace {

// The same value is built for add and for drop, so the record entry dropped matches the one added:
// the adapter with the servers that were replaced.
Change dns_change(const DnsSetting& setting) {
  return {Change::Kind::dns, setting.adapter, setting.servers};
}

// The failure at one adapter, naming the adapters after it (and it too, when the time ran out
// before it) that were not reached.
PlatformError not_reaching(PlatformError error, const std::vector<std::string>& names,
                           std::size_t at) {
  // Errors other than Os pass unchanged. With names a, b, c and a failure at 1, rest is {c}; when
  // the time ran out, rest is {b, c}, because b itself was not reached.
  if (error.kind() != PlatformError::Kind::Os) return error;
  bool out_of_time = error.detail() == kOutOfTime;
  std::vector<std::string> rest(
      names.begin() + static_cast<std::ptrdiff_t>(out_of_time ? at : at + 1), names.end());
  if (rest.empty()) return error;
  auto left = error.left_changed();
  return PlatformError::os(error.detail() + "; did not reach " + protocol::quoted_list(rest))
      .with_left_changed(std::move(left));
}

}  // namespace

PlatformResult<std::vector<DnsSetting>> use_public_dns(Tools& tools, ChangeRecord& record) {
  TOVRIN_TRY(adapters, list_dns_adapters(tools));
  // A vector copy of kPublicDns, so each adapter's servers can be compared to it with ==.
  const std::vector<base::Ipv4> public_dns(protocol::kPublicDns.begin(),
                                           protocol::kPublicDns.end());
  // Every adapter's servers are read before anything changes.
  std::vector<DnsSetting> to_change;
  for (std::size_t i = 0; i < adapters->size(); ++i) {
    const auto& name = (*adapters)[i];
    auto before = read_dns_servers(tools, name);
    if (!before) return std::unexpected(not_reaching(before.error(), *adapters, i));
    // An adapter already on exactly the public list, in the same order, is neither changed nor
    // recorded.
    if (*before == public_dns) continue;
    to_change.push_back({name, std::move(*before)});
  }
  // Nothing to change returns the empty list without touching the record.
  if (to_change.empty()) return to_change;
  // The app puts them back with restore_dns and this list: one that request would refuse is
  // refused now.
  TOVRIN_TRY_VOID_WRAP(PlatformError::os, protocol::validate_dns_settings(to_change));
  std::vector<Change> recorded;
  for (const auto& setting : to_change) recorded.push_back(dns_change(setting));
  // Recorded before the first set, so each change is already in the record while it is being made;
  // if add fails, nothing has been set.
  TOVRIN_TRY_VOID(record.add(recorded));

  // Indexes here follow to_change, not the full adapter list, so not_reaching names only the
  // adapters that were to be changed.
  std::vector<std::string> names;
  for (const auto& setting : to_change) names.push_back(setting.adapter);
  std::vector<DnsSetting> changed;
  for (std::size_t i = 0; i < to_change.size(); ++i) {
    const auto& setting = to_change[i];
    if (auto set = set_dns_servers(tools, setting.adapter, public_dns); !set) {
      std::vector<DnsSetting> left;
      // Put back newest first; left keeps the adapters that could not be put back in their
      // original order by inserting at its front.
      for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
        if (!set_dns_servers(tools, it->adapter, it->servers, Phase::put_back)) {
          left.insert(left.begin(), *it);
        }
      }
      // Only what stays changed stays recorded.
      std::vector<Change> undone;
      // The failed adapter and the unreached ones are not in left either, so their records are
      // dropped along with those put back.
      for (const auto& each : to_change) {
        if (std::find(left.begin(), left.end(), each) == left.end()) {
          undone.push_back(dns_change(each));
        }
      }
      record.drop(undone);
      auto error = not_reaching(set.error(), names, i);
      if (left.empty()) return std::unexpected(std::move(error));
      // The adapters still changed ride on the error through with_left_changed.
      return std::unexpected(std::move(error).with_left_changed({{}, std::move(left)}));
    }
    changed.push_back(setting);
  }
  return changed;
}

PlatformResult<void> restore_dns(Tools& tools, ChangeRecord& record,
                                 const std::vector<DnsSetting>& settings) {
  // Every setting's adapter must be listed before any is set; an unlisted one fails as NotFound
  // with its name, and nothing changes.
  TOVRIN_TRY(rows, list_adapters(tools));
  for (const auto& setting : settings) {
    bool listed = std::any_of(rows->begin(), rows->end(),
                              [&](const AdapterRow& row) { return row.name == setting.adapter; });
    if (!listed) return std::unexpected(PlatformError::not_found(setting.adapter));
  }
  for (const auto& setting : settings) {
    // A failure stops here: earlier adapters are already set and dropped from the record, while
    // later ones stay recorded.
    TOVRIN_TRY_VOID(set_dns_servers(tools, setting.adapter, setting.servers));
    record.drop({dns_change(setting)});
  }
  return {};
}

}  // namespace tovrin::service
