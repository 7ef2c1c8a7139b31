/*
 * Reads the adapter list script's JSON output into rows, and switches adapters on and off through
 * PowerShell scripts run by a ToolRunner. list_adapters runs the list script and hands its text to
 * parse_adapter_rows, which yields name and disabled pairs. enable_adapters and disable_adapters
 * both start from that list, then call set_adapter_enabled once per adapter; it validates the name
 * before passing it to the script as QVR_ADAPTER. renew_ip runs ipconfig /renew and fails only
 * when runner.run reports an error.
 */
#include "adapters.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "tovrin/protocol/json_reader.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::service {

using protocol::JsonValue;

PlatformResult<std::vector<AdapterRow>> parse_adapter_rows(std::string_view out) {
  auto doc = protocol::read_json(out);
  if (!doc) return std::unexpected(PlatformError::os(doc.error()));
  // Faults of the rows name the place too, as the reader's own faults do.
  auto fault = [&](std::string_view message, std::size_t where) {
    return std::unexpected(PlatformError::os(protocol::with_position(message, out, where)));
  };
  if (doc->type != JsonValue::Type::array) {
    // Output that is not an array, such as a single object, is refused, and the fault points at
    // the end of that value.
    return fault(protocol::invalid_type(*doc, "a sequence"), doc->end);
  }
  std::vector<AdapterRow> rows;
  for (const auto& item : doc->array) {
    if (item.type != JsonValue::Type::object) {
      return fault(protocol::invalid_type(item, "struct Row"), item.end);
    }
    AdapterRow row;
    bool have_name = false;
    bool have_disabled = false;
    // Each key is compared with every earlier key in the same object, and the fault points at the
    // end of the repeated field's value. Keys other than name and disabled are accepted and
    // ignored.
    for (std::size_t i = 0; i < item.object.size(); ++i) {
      const auto& [key, value] = item.object[i];
      for (std::size_t j = 0; j < i; ++j) {
        if (item.object[j].key == key) {
          return fault(fmt::format("duplicate field `{}`", key), value.end);
        }
      }
      if (key == "name") {
        if (value.type != JsonValue::Type::string) {
          return fault(protocol::invalid_type(value, "a string"), value.end);
        }
        row.name = value.string;
        have_name = true;
      } else if (key == "disabled") {
        if (value.type != JsonValue::Type::boolean) {
          return fault(protocol::invalid_type(value, "a boolean"), value.end);
        }
        row.disabled = value.boolean;
        have_disabled = true;
      }
    }
    // Both fields are required in every row. An empty array gives an empty list, not an error.
    if (!have_name) return fault("missing field `name`", item.end);
    if (!have_disabled) return fault("missing field `disabled`", item.end);
    rows.push_back(std::move(row));
  }
  return rows;
}

PlatformResult<std::vector<AdapterRow>> list_adapters(ToolRunner& runner) {
  auto out = run_powershell(runner, scripts::kAdapterList, {});
  if (!out) return std::unexpected(out.error());
  return parse_adapter_rows(*out);
}

PlatformResult<void> set_adapter_enabled(ToolRunner& runner, const std::string& name,
                                         bool enabled) {
  if (auto ok = protocol::validate_adapter_name(name); !ok) {
    return std::unexpected(PlatformError::os(ok.error()));
  }
  auto out = run_powershell(runner, enabled ? scripts::kEnableAdapter : scripts::kDisableAdapter,
                            {{"QVR_ADAPTER", name}});
  if (!out) return std::unexpected(out.error());
  return {};
}

PlatformResult<std::vector<std::string>> enable_adapters(ToolRunner& runner) {
  auto rows = list_adapters(runner);
  if (!rows) return std::unexpected(rows.error());
  std::vector<std::string> enabled;
  for (const auto& row : *rows) {
    if (!row.disabled) continue;
    // The first failure stops the loop. Adapters already enabled stay enabled and do not appear in
    // any result.
    if (auto ok = set_adapter_enabled(runner, row.name, true); !ok) {
      return std::unexpected(ok.error());
    }
    enabled.push_back(row.name);
  }
  return enabled;
}

PlatformResult<void> disable_adapters(ToolRunner& runner, const std::vector<std::string>& names) {
  auto rows = list_adapters(runner);
  if (!rows) return std::unexpected(rows.error());
  // Every name is checked against the list before any adapter is touched, so one unknown name
  // changes nothing.
  for (const auto& name : names) {
    bool listed = std::any_of(rows->begin(), rows->end(),
                              [&](const AdapterRow& row) { return row.name == name; });
    if (!listed) return std::unexpected(PlatformError::not_found(name));
  }
  for (const auto& name : names) {
    // A failure stops at that adapter, and the ones before it stay disabled.
    if (auto ok = set_adapter_enabled(runner, name, false); !ok) return ok;
  }
  return {};
}

PlatformResult<void> renew_ip(ToolRunner& runner) {
  // Whatever ipconfig reports (no DHCP lease, say) is not an error of ours.
  auto run = runner.run({"ipconfig.exe", {"/renew"}, {}});
  if (!run) return std::unexpected(PlatformError::os(run.error()));
  return {};
}

}  // namespace tovrin::service
