/*
 * Turns probe results into findings and reports which areas look fine. evaluate_rules runs each
 * rule in a fixed sequence, each appending zero or more findings to one list, then stable-sorts by
 * severity. Disk findings may carry a free_disk_space recipe from attach_clean_recipe, and the
 * startup finding may carry a disable_startup_items recipe. fine_topics then compares the same
 * results with the findings to list areas that were read well enough and raised nothing.
 */
#include "tovrin/core/rules.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "tovrin/base/unicode.hpp"
#include "tovrin/core/search_hosts.hpp"
#include "tovrin/core/startup_view.hpp"

namespace tovrin::core {
namespace {

using base::Json;

// Byte thresholds use decimal units, matching the free_gb division below that counts 1'000'000'000
// bytes as one.
constexpr std::uint64_t kRoomyFreeBytes = 10'000'000'000;
constexpr std::uint64_t kUrgentFreeBytes = 2'000'000'000;
constexpr std::uint64_t kJunkMinimum = 1'000'000'000;
constexpr std::size_t kMinMovableStartup = 6;
// 604'800 seconds is seven days; uptime must exceed it, not merely equal it.
constexpr std::uint64_t kRestartAfterSecs = 604'800;
constexpr std::uint32_t kUpdatesOldDays = 30;
constexpr std::uint32_t kUpdatesSecurityDays = 91;
constexpr std::uint32_t kDefinitionsOldDays = 3;
constexpr std::uint32_t kNewAppDays = 14;
constexpr std::size_t kNamesShown = 3;

// Joins at most kNamesShown names with a comma and space: from a, b, c, d, e the result is a, b, c
// and the rest are dropped.
std::string join_first(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) {
    if (i > 0) out += ", ";
    out += names[i];
  }
  return out;
}

// Uses the first drive marked as system that reports a nonzero total; without one, no disk finding
// is made.
void system_drive_rule(const ProbeResults& probes, std::vector<Finding>& out) {
  if (!probes.drives) return;
  auto drive = std::find_if(probes.drives->begin(), probes.drives->end(),
                            [](const Drive& d) { return d.is_system && d.total_bytes != 0; });
  if (drive == probes.drives->end()) return;
  const std::uint64_t free = drive->free_bytes;
  const std::uint64_t total = drive->total_bytes;
  // free × 100 / total ≥ 10, i.e. free × 10 ≥ total, written so that nothing can wrap.
  const bool roomy_share = free >= total / 10 + (total % 10 != 0 ? 1 : 0);

  // Worked example: with total 95, total / 10 is 9 plus 1 for the remainder, so roomy_share needs
  // free of at least 10. A roomy drive gets only a junk-files suggestion, and only when cleanable
  // areas reach kJunkMinimum.
  if (free >= kRoomyFreeBytes && roomy_share) {
    Finding junk = Finding::make(FindingId::junk_files, Severity::suggestion);
    if (!attach_clean_recipe(junk, probes, kJunkMinimum)) return;
    // The recipe's byte total is copied into the message arguments so the text quotes the same
    // figure the recipe will clean.
    junk.args["clean_bytes"] = junk.params["bytes"];
    out.push_back(std::move(junk));
    return;
  }

  // Trailing colons are stripped, so a letter stored as C: is shown as C.
  std::string_view letter = drive->letter;
  while (letter.ends_with(':')) letter.remove_suffix(1);
  // free_gb truncates: 1'999'999'999 free bytes reads as 1 and, being below kUrgentFreeBytes,
  // makes the finding urgent.
  Finding low = Finding::make(FindingId::disk_low,
                              free < kUrgentFreeBytes ? Severity::urgent : Severity::slows_pc,
                              {{"drive", letter}, {"free_gb", free / 1'000'000'000}});
  // A low-disk finding is reported even without a recipe; it gains clean_bytes only when enough
  // can be cleaned.
  if (attach_clean_recipe(low, probes, kLowDiskCleanMinimum)) {
    low.args["clean_bytes"] = low.params["bytes"];
  }
  out.push_back(std::move(low));
}

// Gathers the names of every failing physical disk into one urgent finding; other health states
// add nothing.
void failing_disk_rule(const ProbeResults& probes, std::vector<Finding>& out) {
  if (!probes.physical_disks) return;
  Json disks = Json::array();
  for (const auto& disk : *probes.physical_disks) {
    if (disk.health == DiskHealth::failing) disks.push_back(disk.name);
  }
  if (disks.empty()) return;
  out.push_back(
      Finding::make(FindingId::disk_failing, Severity::urgent, {{"disks", std::move(disks)}}));
}

// Whether the disable_startup_items recipe would accept the id as an item.
bool recipe_accepts_id(const std::string& id) {
  if (id.empty() || base::has_control_char(id)) return false;
  // scalar_count gives SIZE_MAX for text that is not UTF-8, which is refused too.
  return base::scalar_count(id) <= kMaxStartupIdChars;
}

// Counts enabled entries the catalog does not mark essential, unknown ones included, as movable.
// With eight movable entries of which three are known and switchable, the finding reports count 8
// and selected 3; fewer than kMinMovableStartup movable entries gives no finding.
void startup_rule(const ProbeResults& probes, const std::vector<CatalogEntry>& catalog,
                  std::vector<Finding>& out) {
  if (!probes.startup || probes.startup->empty()) return;
  std::size_t movable = 0;
  Json items = Json::array();
  for (const auto& entry : *probes.startup) {
    if (!entry.enabled) continue;
    const CatalogEntry* known = catalog_lookup(catalog, entry);
    if (known && known->essential) continue;
    ++movable;
    // Unknown apps are counted but never proposed, nor entries this app cannot switch.
    if (!known || !startup_entry_switchable(entry, probes.helper_available)) continue;
    // Entries past the cap or with refused ids still count as movable but stay out of the list, so
    // selected can be smaller than count.
    if (items.size() < kMaxStartupItems && recipe_accepts_id(entry.id)) items.push_back(entry.id);
  }
  if (movable < kMinMovableStartup) return;
  Finding finding =
      Finding::make(FindingId::startup_many, Severity::slows_pc,
                    {{"count", std::uint64_t{movable}}, {"selected", std::uint64_t{items.size()}}});
  // With nothing to propose the finding is still reported, only without a recipe.
  if (!items.empty()) {
    finding.recipe_id = "disable_startup_items";
    finding.params = Json{{"items", std::move(items)}};
  }
  out.push_back(std::move(finding));
}

// Fires when a reboot is pending or uptime exceeds a week; 700'000 seconds up gives uptime_days 8,
// since the division truncates. Unknown uptime is sent as null.
void restart_rule(const ProbeResults& probes, std::vector<Finding>& out) {
  const bool waiting = probes.updates && probes.updates->reboot_required;
  const bool long_up = probes.uptime_secs && *probes.uptime_secs > kRestartAfterSecs;
  if (!long_up && !waiting) return;
  Json days = probes.uptime_secs ? Json(*probes.uptime_secs / 86'400) : Json(nullptr);
  out.push_back(Finding::make(FindingId::restart_needed, Severity::suggestion,
                              {{"uptime_days", std::move(days)}, {"update_waiting", waiting}}));
}

// Nothing is said when the age is unknown or at most kUpdatesOldDays; 31 to 90 days is a
// suggestion and 91 or more is a security finding.
void updates_rule(const ProbeResults& probes, std::vector<Finding>& out) {
  if (!probes.updates || !probes.updates->days) return;
  const std::uint32_t days = *probes.updates->days;
  if (days <= kUpdatesOldDays) return;
  out.push_back(Finding::make(
      FindingId::updates_old,
      days >= kUpdatesSecurityDays ? Severity::security : Severity::suggestion, {{"days", days}}));
}

// Any named other antivirus suppresses this rule. Disabled protection outranks stale definitions,
// so at most one finding is added, and definitions count as stale only when their age is known.
void protection_rule(const ProbeResults& probes, std::vector<Finding>& out) {
  if (!probes.security || !probes.security->other_antivirus.empty()) return;
  const SecurityStatus& status = *probes.security;
  if (!status.defender_enabled || !status.realtime_protection) {
    out.push_back(Finding::make(FindingId::antivirus_off, Severity::security));
  } else if (status.definitions_age_days && *status.definitions_age_days > kDefinitionsOldDays) {
    out.push_back(Finding::make(FindingId::antivirus_outdated, Severity::suggestion,
                                {{"days", *status.definitions_age_days}}));
  }
}

// The browser argument names only the browser of the first pair seen, even when several browsers
// contribute.
void extensions_rule(const ProbeResults& probes, std::vector<Finding>& out) {
  if (!probes.browsers) return;
  // Distinct (browser, name) pairs in first-seen order.
  std::vector<std::pair<Browser, std::string_view>> seen;
  for (const auto& profile : *probes.browsers) {
    for (const auto& ext : profile.extensions) {
      if (!ext.enabled || ext.from_store || !ext.all_sites) continue;
      std::pair<Browser, std::string_view> key{profile.browser, ext.name};
      // The linear search keeps first-seen order; the same name in two browsers counts twice.
      if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
    }
  }
  if (seen.empty()) return;
  std::vector<std::string_view> names;
  for (const auto& [browser, name] : seen) names.push_back(name);
  out.push_back(Finding::make(FindingId::browser_extensions, Severity::suggestion,
                              {{"count", std::uint64_t{seen.size()}},
                               {"names", join_first(names)},
                               {"browser", base::enum_name(seen.front().first)}}));
}

// Only the first profile whose search host is outside the known list is reported; profiles without
// a search host are skipped.
void search_rule(const ProbeResults& probes, std::vector<Finding>& out) {
  if (!probes.browsers) return;
  for (const auto& profile : *probes.browsers) {
    if (!profile.search_host || is_known_search_host(*profile.search_host)) continue;
    out.push_back(Finding::make(
        FindingId::search_changed, Severity::suggestion,
        {{"host", *profile.search_host}, {"browser", base::enum_name(profile.browser)}}));
    return;
  }
}

// Reuses select_new_apps, so names come out newest first.
void new_apps_rule(const ProbeResults& probes, std::vector<Finding>& out) {
  const auto apps = select_new_apps(probes);
  if (apps.empty()) return;
  std::vector<std::string_view> names;
  for (const auto& app : apps) names.push_back(app.name);
  out.push_back(Finding::make(FindingId::new_apps, Severity::info,
                              {{"count", std::uint64_t{apps.size()}},
                               {"names", join_first(names)},
                               {"days", kNewAppDays}}));
}

// Whether the area's reading tells enough to call it fine: an empty list of drives or browser
// profiles, or updates of unknown age, does not.
bool area_checked(const ProbeResults& probes, ProbeArea area) {
  switch (area) {
    case ProbeArea::disk:
      return probes.drives && !probes.drives->empty();
    case ProbeArea::startup:
      return probes.startup.has_value();
    case ProbeArea::updates:
      return probes.updates && probes.updates->days.has_value();
    case ProbeArea::security:
      return probes.security.has_value();
    case ProbeArea::uptime:
      return probes.uptime_secs.has_value();
    case ProbeArea::browsers:
      return probes.browsers && !probes.browsers->empty();
  }
  // Reached only for a value outside the listed areas, which then counts as unchecked.
  return false;
}

}  // namespace

std::vector<Finding> evaluate_rules(const ProbeResults& probes,
                                    const std::vector<CatalogEntry>& catalog) {
  std::vector<Finding> out;
  system_drive_rule(probes, out);
  failing_disk_rule(probes, out);
  startup_rule(probes, catalog, out);
  restart_rule(probes, out);
  updates_rule(probes, out);
  protection_rule(probes, out);
  extensions_rule(probes, out);
  search_rule(probes, out);
  new_apps_rule(probes, out);
  // Higher Severity enumerator values come first; stable_sort keeps equal-severity findings in
  // call order, so junk_files and restart_needed, both suggestions, stay in that order.
  std::stable_sort(out.begin(), out.end(),
                   [](const Finding& a, const Finding& b) { return a.severity > b.severity; });
  return out;
}

// Returns false and leaves the finding untouched when there is no cleanable list or the total
// falls below the minimum. Zero-byte areas stay out of the areas list but cannot change the total.
bool attach_clean_recipe(Finding& finding, const ProbeResults& probes, std::uint64_t minimum) {
  if (!probes.cleanable || probes.cleanable->empty()) return false;
  Json areas = Json::array();
  std::uint64_t total = 0;
  for (const auto& [area, size] : *probes.cleanable) {
    if (size.bytes != 0) areas.push_back(base::enum_name(area));
    // The sum saturates at the largest uint64 value instead of wrapping, so a huge size still
    // passes any minimum.
    total = size.bytes > std::numeric_limits<std::uint64_t>::max() - total
                ? std::numeric_limits<std::uint64_t>::max()
                : total + size.bytes;
  }
  if (total < minimum) return false;
  finding.recipe_id = "free_disk_space";
  finding.params = Json{{"areas", std::move(areas)}, {"bytes", total}};
  return true;
}

// An area is fine only when its reading was complete enough and no finding maps to it through
// finding_info; areas are visited in kFineAreas order.
std::vector<std::string> fine_topics(const ProbeResults& probes,
                                     const std::vector<Finding>& findings) {
  std::vector<std::string> fine;
  for (ProbeArea area : kFineAreas) {
    if (!area_checked(probes, area)) continue;
    const bool found = std::any_of(findings.begin(), findings.end(), [area](const Finding& f) {
      return finding_info(f.id).area == area;
    });
    if (!found) fine.emplace_back(base::enum_name(area));
  }
  return fine;
}

// Skips apps of unknown install age, which lets the comparator dereference days_ago, and apps
// whose publisher contains the skipped vendor name in any letter case; the rest are sorted newest
// first.
std::vector<InstalledApp> select_new_apps(const ProbeResults& probes) {
  std::vector<InstalledApp> apps;
  if (!probes.installed_apps) return apps;
  for (const auto& app : *probes.installed_apps) {
    if (!app.days_ago || *app.days_ago > kNewAppDays) continue;
    if (app.publisher && base::contains_ignoring_case(*app.publisher, "microsoft")) continue;
    apps.push_back(app);
  }
  std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
    return *a.days_ago < *b.days_ago;
  });
  return apps;
}

}  // namespace tovrin::core
