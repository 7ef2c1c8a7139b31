/*
 * Turns platform records into ordered JSON objects, each key written in the order assigned here.
 * Optional fields pass through optional_json and come out as null when empty. List fields are
 * always set to an array first, so an empty list still gives its key as [].
 * browser_profile_to_json nests one extension_to_json object for each extension.
 */
#include "reports_json.hpp"

namespace tovrin::shell {
using base::OrderedJson;

OrderedJson drive_to_json(const core::Drive& drive) {
  OrderedJson out = OrderedJson::object();
  out["letter"] = drive.letter;
  out["total_bytes"] = drive.total_bytes;
  out["free_bytes"] = drive.free_bytes;
  out["is_system"] = drive.is_system;
  return out;
}

// A two-element array, not an object: the area's enum name first, then its measured size, as in
// [name, {"bytes": 4096, "files": 3}].
OrderedJson cleanable_to_json(core::CleanArea area, const core::AreaSize& size) {
  OrderedJson measured = OrderedJson::object();
  measured["bytes"] = size.bytes;
  measured["files"] = size.files;
  OrderedJson out = OrderedJson::array();
  out.push_back(base::enum_name(area));
  out.push_back(std::move(measured));
  return out;
}

OrderedJson security_to_json(const core::SecurityStatus& status) {
  OrderedJson out = OrderedJson::object();
  out["defender_enabled"] = status.defender_enabled;
  out["realtime_protection"] = status.realtime_protection;
  out["definitions_age_days"] = optional_json(status.definitions_age_days);
  // Created before the loop, so a status with no other antivirus still carries the key, as an
  // empty array.
  out["other_antivirus"] = OrderedJson::array();
  for (const auto& name : status.other_antivirus) out["other_antivirus"].push_back(name);
  return out;
}

OrderedJson extension_to_json(const core::Extension& extension) {
  OrderedJson out = OrderedJson::object();
  out["id"] = extension.id;
  out["name"] = extension.name;
  out["enabled"] = extension.enabled;
  out["from_store"] = extension.from_store;
  out["all_sites"] = extension.all_sites;
  out["by_other_program"] = extension.by_other_program;
  return out;
}

OrderedJson browser_profile_to_json(const core::BrowserProfile& profile) {
  OrderedJson out = OrderedJson::object();
  out["browser"] = base::enum_name(profile.browser);
  out["extensions"] = OrderedJson::array();
  for (const auto& extension : profile.extensions) {
    // Kept in the profile's own extension order, each one in the same shape extension_to_json
    // gives alone.
    out["extensions"].push_back(extension_to_json(extension));
  }
  out["search_host"] = optional_json(profile.search_host);
  return out;
}

OrderedJson installed_app_to_json(const core::InstalledApp& app) {
  OrderedJson out = OrderedJson::object();
  out["name"] = app.name;
  out["publisher"] = optional_json(app.publisher);
  out["days_ago"] = optional_json(app.days_ago);
  return out;
}

}  // namespace tovrin::shell
