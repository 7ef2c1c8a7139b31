/*
 * Shapes startup entries and installed apps for display: each entry is classified against the
 * catalog and marked changeable or not, then written as JSON with a fixed key order.
 * startup_entry_switchable is also used by the startup rule, so both agree on what can be
 * switched.
 */
#include "tovrin/core/startup_view.hpp"

#include "tovrin/protocol/messages.hpp"

namespace tovrin::core {

namespace {
constexpr std::uint32_t kRecentAppDays = 30;
}

// Per-user entries are always switchable; machine-wide ones need the helper and a name the
// protocol validates.
bool startup_entry_switchable(const StartupEntry& entry, bool helper_available) {
  if (!entry.machine) return true;
  return helper_available && protocol::validate_startup_entry_name(entry.name).has_value();
}

StartupItem classify_startup(const StartupEntry& entry, const std::vector<CatalogEntry>& catalog,
                             bool helper_available) {
  const CatalogEntry* match = catalog_lookup(catalog, entry);
  StartupItem item;
  item.id = entry.id;
  item.name = entry.name;
  item.publisher = entry.publisher;
  item.enabled = entry.enabled;
  // Unmatched entries get no description and are classed unknown.
  if (!match) {
    item.startup_class = StartupClass::unknown;
  } else {
    item.startup_class = match->essential ? StartupClass::essential : StartupClass::candidate;
    item.description = match->description;
  }
  // Essential entries are never offered for change, whatever the switch test would say.
  if (item.startup_class == StartupClass::essential) {
    item.can_change = false;
  } else {
    item.can_change = startup_entry_switchable(entry, helper_available);
  }
  return item;
}

std::vector<StartupItem> startup_items(const ProbeResults& probes,
                                       const std::vector<CatalogEntry>& catalog) {
  std::vector<StartupItem> items;
  if (!probes.startup) return items;
  items.reserve(probes.startup->size());
  for (const auto& entry : *probes.startup) {
    items.push_back(classify_startup(entry, catalog, probes.helper_available));
  }
  return items;
}

// Keeps apps with a known install age of at most 30 days, in input order, with no publisher filter
// or sort, unlike select_new_apps.
std::vector<InstalledApp> select_recent_apps(const ProbeResults& probes) {
  std::vector<InstalledApp> apps;
  if (!probes.installed_apps) return apps;
  for (const auto& app : *probes.installed_apps) {
    if (app.days_ago && *app.days_ago <= kRecentAppDays) apps.push_back(app);
  }
  return apps;
}

base::OrderedJson startup_item_to_json(const StartupItem& item) {
  base::OrderedJson out = base::OrderedJson::object();
  out["id"] = item.id;
  out["name"] = item.name;
  // An absent publisher or description is written as null, so every key is always present.
  out["publisher"] = item.publisher ? base::OrderedJson(*item.publisher) : nullptr;
  out["enabled"] = item.enabled;
  out["class"] = base::enum_name(item.startup_class);
  if (item.description) {
    base::OrderedJson description = base::OrderedJson::object();
    // Each language becomes a key of the description object in the order the stored description
    // yields them.
    for (const auto& [language, text] : *item.description) description[language] = text;
    out["description"] = std::move(description);
  } else {
    out["description"] = nullptr;
  }
  out["can_change"] = item.can_change;
  return out;
}

}  // namespace tovrin::core
