#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/core/catalog.hpp"
#include "tovrin/core/probe_runner.hpp"

namespace tovrin::core {

#define TOVRIN_STARTUP_CLASS_LIST(X) X(essential) X(candidate) X(unknown)
enum class StartupClass { TOVRIN_STARTUP_CLASS_LIST(TOVRIN_ENUM_VALUE) };

// The page's view of one startup entry.
struct StartupItem {
  std::string id;  // the handle the disable action takes
  std::string name;
  std::optional<std::string> publisher;
  bool enabled = true;
  StartupClass startup_class = StartupClass::unknown;  // "class" in JSON
  // The matched catalog entry's description in every language; absent for unknown apps.
  std::optional<std::map<std::string, std::string>> description;
  bool can_change = false;  // whether the page offers to switch it on or off
  friend bool operator==(const StartupItem&, const StartupItem&) = default;
};

// Whether this app could switch the entry: the user's entries directly; machine-wide ones only
// through a running helper service and only when the service's rules accept the name, so one odd
// name never fails a whole fix.
bool startup_entry_switchable(const StartupEntry& entry, bool helper_available);

// Essential apps stay on; others can change when startup_entry_switchable.
StartupItem classify_startup(const StartupEntry& entry, const std::vector<CatalogEntry>& catalog,
                             bool helper_available);

// classify_startup over the probes' startup entries, in their order; empty when absent.
std::vector<StartupItem> startup_items(const ProbeResults& probes,
                                       const std::vector<CatalogEntry>& catalog);

// Installed programs with a known install age of at most 30 days, in installed-apps order.
std::vector<InstalledApp> select_recent_apps(const ProbeResults& probes);

// {"id", "name", "publisher", "enabled", "class", "description", "can_change"} in that order;
// absent values are null, description keys in byte order.
base::OrderedJson startup_item_to_json(const StartupItem& item);

}  // namespace tovrin::core

namespace tovrin::base {
TOVRIN_ENUM_NAMES(core::StartupClass, TOVRIN_STARTUP_CLASS_LIST)
}  // namespace tovrin::base
