#include "adapters.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/protocol/json_reader.hpp"
#include "tovrin/protocol/messages.hpp"
#include "tovrin/win/deadlines.hpp"
#include "tovrin/win/system_paths.hpp"

namespace tovrin::service {

using protocol::JsonValue;

PlatformResult<std::vector<AdapterRow>> parse_adapter_rows(std::string_view out) {
  TOVRIN_TRY_WRAP(doc, PlatformError::os, protocol::read_json(out));
  // Faults of the rows name the place too, as the reader's own faults do.
  auto fault = [&](std::string_view message, std::size_t where) {
    return std::unexpected(PlatformError::os(protocol::with_position(message, out, where)));
  };
  if (doc->type != JsonValue::Type::array) {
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
    for (std::size_t i = 0; i < item.object.size(); ++i) {
      const auto& [key, value] = item.object[i];
      for (std::size_t j = 0; j < i; ++j) {
        if (item.object[j].key == key) {
          return fault(base::duplicate_field(key), value.end);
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
    if (!have_name) return fault(base::missing_field("name"), item.end);
    if (!have_disabled) return fault(base::missing_field("disabled"), item.end);
    rows.push_back(std::move(row));
  }
  return rows;
}

PlatformResult<std::vector<AdapterRow>> list_adapters(ToolRunner& runner) {
  TOVRIN_TRY(out, run_script(runner, scripts::kAdapterList, {}));
  return parse_adapter_rows(*out);
}

PlatformResult<void> set_adapter_enabled(ToolRunner& runner, const std::string& name,
                                         bool enabled) {
  TOVRIN_TRY_VOID_WRAP(PlatformError::os, protocol::validate_adapter_name(name));
  TOVRIN_TRY_VOID(run_script(runner, enabled ? scripts::kEnableAdapter : scripts::kDisableAdapter,
                             {{"QVR_ADAPTER", name}}));
  return {};
}

namespace {

// Switches the adapters of a change that failed part-way back, newest first; answers those that
// could not be switched back, in the change's order.
std::vector<std::string> switch_back(ToolRunner& runner, const std::vector<std::string>& changed,
                                     bool enabled) {
  std::vector<std::string> left;
  for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
    if (!set_adapter_enabled(runner, *it, enabled)) left.insert(left.begin(), *it);
  }
  return left;
}

PlatformError leaving(PlatformError error, std::vector<std::string> left) {
  if (left.empty()) return error;
  return std::move(error).with_left_changed({std::move(left), {}});
}

std::string exit_code_text(std::uint32_t code) {
  if (code >= 0x80000000u) return fmt::format("exit code: 0x{:x}", code);
  return fmt::format("exit code: {}", code);
}

// What ipconfig prints when a renewal fails, whatever its exit code says.
constexpr std::string_view kRenewFailures[] = {
    "An error occurred while renewing interface",
    "adapter is in the state permissible for this operation",
    "unable to contact your DHCP server",
};

// The first line of the output that names a failure, trimmed; empty when none does.
std::string failure_line(std::string_view output) {
  std::size_t start = 0;
  while (start < output.size()) {
    auto end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    auto line = base::trim_ascii(output.substr(start, end - start));
    for (auto failure : kRenewFailures) {
      if (line.find(failure) != std::string_view::npos) return std::string(line);
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

PlatformResult<std::vector<std::string>> enable_adapters(ToolRunner& runner) {
  TOVRIN_TRY(rows, list_adapters(runner));
  std::vector<std::string> disabled;
  for (const auto& row : *rows) {
    if (row.disabled) disabled.push_back(row.name);
  }
  if (disabled.empty()) return disabled;
  // The app turns them off again with disable_adapters: a list that request would refuse is
  // refused now, before anything changes.
  TOVRIN_TRY_VOID_WRAP(PlatformError::os, protocol::validate_adapter_list(disabled));
  std::vector<std::string> enabled;
  for (const auto& name : disabled) {
    if (auto ok = set_adapter_enabled(runner, name, true); !ok) {
      return std::unexpected(leaving(ok.error(), switch_back(runner, enabled, false)));
    }
    enabled.push_back(name);
  }
  return enabled;
}

PlatformResult<void> disable_adapters(ToolRunner& runner, const std::vector<std::string>& names) {
  TOVRIN_TRY(rows, list_adapters(runner));
  for (const auto& name : names) {
    bool listed = std::any_of(rows->begin(), rows->end(),
                              [&](const AdapterRow& row) { return row.name == name; });
    if (!listed) return std::unexpected(PlatformError::not_found(name));
  }
  // Only what this call switched off is switched back on after a failure: the adapters that
  // were on before it.
  std::vector<std::string> switched;
  for (const auto& name : names) {
    if (auto ok = set_adapter_enabled(runner, name, false); !ok) {
      return std::unexpected(leaving(ok.error(), switch_back(runner, switched, true)));
    }
    const bool was_on = std::any_of(rows->begin(), rows->end(), [&](const AdapterRow& row) {
      return row.name == name && !row.disabled;
    });
    if (was_on && std::find(switched.begin(), switched.end(), name) == switched.end()) {
      switched.push_back(name);
    }
  }
  return {};
}

PlatformResult<void> renew_ip(ToolRunner& runner) {
  TOVRIN_TRY_WRAP(
      run, PlatformError::os,
      runner.run({win::system_tool("ipconfig.exe"), {"/renew"}, {}, win::deadlines::ipconfig}));
  // ipconfig reports a failed renewal by its exit code, and always by one of its known texts.
  std::string failure = failure_line(run->out);
  if (failure.empty()) failure = failure_line(run->err);
  if (failure.empty() && run->exit_code != 0) {
    failure = std::string(base::trim_ascii(base::utf8_lossy(run->err)));
    if (failure.empty()) failure = "ipconfig /renew: " + exit_code_text(run->exit_code);
  }
  if (!failure.empty()) return std::unexpected(PlatformError::os(base::utf8_lossy(failure)));
  return {};
}

}  // namespace tovrin::service
