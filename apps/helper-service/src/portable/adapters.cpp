/*
 * Switches the machine's physical network adapters on and off through PowerShell scripts and keeps
 * the change record in step. list_adapters runs the list script and parse_adapter_rows turns its
 * JSON into rows. set_adapter_enabled checks a name and runs the enable or disable script with the
 * name in QVR_ADAPTER. enable_adapters and disable_adapters list first and then switch adapters
 * one at a time. On a failure they switch back what they changed and drop the record entries of
 * adapters that end up off.
 */
#include "adapters.hpp"

#include <algorithm>

#include "tovrin/base/result.hpp"
#include "tovrin/protocol/json_reader.hpp"
#include "tovrin/protocol/member_reader.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::service {

using protocol::JsonValue;

PlatformResult<std::vector<AdapterRow>> parse_adapter_rows(std::string_view out) {
  TOVRIN_TRY_WRAP(doc, PlatformError::os, protocol::read_json(out));
  // Faults of the rows name the place too, as the reader's own faults do.
  const protocol::MemberReader reader(out);
  static constexpr protocol::Field kFields[] = {{"name"}, {"disabled"}};
  TOVRIN_TRY_VOID_WRAP(PlatformError::os,
                       reader.expect(*doc, JsonValue::Type::array, "a sequence"));
  std::vector<AdapterRow> rows;
  for (const auto& item : doc->array) {
    AdapterRow row;
    // The first row that fails to read ends the parse with its error, so no partial list is ever
    // returned.
    TOVRIN_TRY_VOID_WRAP(
        PlatformError::os,
        reader.read_object(
            item, "struct Row", kFields, protocol::MemberReader::Unknown::skip,
            [&](std::string_view key, const JsonValue& value) -> std::expected<void, std::string> {
              if (key == "name") return protocol::read_into(value, row.name);
              return protocol::read_into(value, row.disabled);
            }));
    rows.push_back(std::move(row));
  }
  return rows;
}

PlatformResult<std::vector<AdapterRow>> list_adapters(Tools& tools) {
  TOVRIN_TRY(out, run_script(tools, scripts::kAdapterList, {}));
  return parse_adapter_rows(*out);
}

PlatformResult<void> set_adapter_enabled(Tools& tools, const std::string& name, bool enabled,
                                         Phase phase) {
  // The name is checked before any script runs, so a name the protocol refuses never reaches
  // PowerShell.
  TOVRIN_TRY_VOID_WRAP(PlatformError::os, protocol::validate_adapter_name(name));
  TOVRIN_TRY_VOID(run_script(tools, enabled ? scripts::kEnableAdapter : scripts::kDisableAdapter,
                             {{"QVR_ADAPTER", name}}, phase));
  return {};
}

namespace {

// Switches the adapters of a change that failed part-way back, newest first; answers those that
// could not be switched back, in the change's order.
std::vector<std::string> switch_back(Tools& tools, const std::vector<std::string>& changed,
                                     bool enabled) {
  std::vector<std::string> left;
  // Walking newest first undoes in reverse order, and each failure is inserted at the front so the
  // answer keeps the change's order. E.g. changed [A, B, C] with B and C failing: C gives [C], B
  // gives [B, C], A succeeds, and the answer is [B, C].
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
    if (!set_adapter_enabled(tools, *it, enabled, Phase::put_back)) left.insert(left.begin(), *it);
  }
  return left;
}

PlatformError leaving(PlatformError error, std::vector<std::string> left) {
  if (left.empty()) return error;
  return std::move(error).with_left_changed({std::move(left), {}});
}

std::vector<Change> adapter_changes(const std::vector<std::string>& names) {
  std::vector<Change> out;
  for (const auto& name : names) out.push_back({Change::Kind::adapter, name, {}});
  return out;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> without(const std::vector<std::string>& names,
                                 const std::vector<std::string>& kept) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    if (!contains(kept, name)) out.push_back(name);
  }
  return out;
}

}  // namespace

PlatformResult<std::vector<std::string>> enable_adapters(Tools& tools, ChangeRecord& record) {
  TOVRIN_TRY(rows, list_adapters(tools));
  std::vector<std::string> disabled;
  for (const auto& row : *rows) {
    if (row.disabled) disabled.push_back(row.name);
  }
  // With none disabled, nothing is recorded or changed, and the empty list is the success answer.
  if (disabled.empty()) return disabled;
  // The app turns them off again with disable_adapters: a list that request would refuse is
  // refused now, before anything changes.
  TOVRIN_TRY_VOID_WRAP(PlatformError::os, protocol::validate_adapter_list(disabled));
  // Recording comes before the first switch, so a failing save stops the call with no adapter
  // changed.
  TOVRIN_TRY_VOID(record.add(adapter_changes(disabled)));
  std::vector<std::string> enabled;
  for (const auto& name : disabled) {
    if (auto ok = set_adapter_enabled(tools, name, true); !ok) {
      // Only adapters already switched on are switched back off; the one that just failed was
      // never added to enabled.
      auto left = switch_back(tools, enabled, false);
      // Only what stays switched on stays recorded.
      record.drop(adapter_changes(without(disabled, left)));
      return std::unexpected(leaving(ok.error(), std::move(left)));
    }
    enabled.push_back(name);
  }
  return enabled;
}

PlatformResult<void> disable_adapters(Tools& tools, ChangeRecord& record,
                                      const std::vector<std::string>& names) {
  TOVRIN_TRY(rows, list_adapters(tools));
  // Every name must be in the current list before anything is switched; the first unknown name
  // fails with not_found.
  for (const auto& name : names) {
    bool listed = std::any_of(rows->begin(), rows->end(),
                              [&](const AdapterRow& row) { return row.name == name; });
    if (!listed) return std::unexpected(PlatformError::not_found(name));
  }
  // Only what this call switched off is switched back on after a failure: the adapters that
  // were on before it.
  std::vector<std::string> switched;
  std::vector<std::string> off;  // switched off by this call or before it
  for (const auto& name : names) {
    if (auto ok = set_adapter_enabled(tools, name, false); !ok) {
      auto left = switch_back(tools, switched, true);
      // without(switched, left) holds the adapters switched back on, whose entries stay; every
      // other adapter in off is now off, so its entry goes. E.g. names [A, B] where A was on and B
      // fails: A goes back on and nothing is dropped.
      record.drop(adapter_changes(without(off, without(switched, left))));
      return std::unexpected(leaving(ok.error(), std::move(left)));
    }
    const bool was_on = std::any_of(rows->begin(), rows->end(), [&](const AdapterRow& row) {
      return row.name == name && !row.disabled;
    });
    if (was_on && !contains(switched, name)) switched.push_back(name);
    if (!contains(off, name)) off.push_back(name);
  }
  // After a full success every named adapter is off, so none of them is still a change to undo.
  record.drop(adapter_changes(off));
  return {};
}

}  // namespace tovrin::service
