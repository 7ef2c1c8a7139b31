#pragma once

// JSON forms of the platform records that the check reports carry: keys in field order, every
// key present, absent values null.

#include <optional>

#include "tovrin/base/json.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::shell {

// The value, or null when absent.
template <class T>
base::OrderedJson optional_json(const std::optional<T>& value) {
  return value ? base::OrderedJson(*value) : base::OrderedJson(nullptr);
}

// {"letter", "total_bytes", "free_bytes", "is_system"}
base::OrderedJson drive_to_json(const core::Drive& drive);
// [area, {"bytes", "files"}]
base::OrderedJson cleanable_to_json(core::CleanArea area, const core::AreaSize& size);
// {"defender_enabled", "realtime_protection", "definitions_age_days", "other_antivirus"}
base::OrderedJson security_to_json(const core::SecurityStatus& status);
// {"id", "name", "enabled", "from_store", "all_sites", "by_other_program"}
base::OrderedJson extension_to_json(const core::Extension& extension);
// {"browser", "extensions", "search_host"}
base::OrderedJson browser_profile_to_json(const core::BrowserProfile& profile);
// {"name", "publisher", "days_ago"}
base::OrderedJson installed_app_to_json(const core::InstalledApp& app);

}  // namespace tovrin::shell
