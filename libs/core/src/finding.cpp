/*
 * Builds findings whose title and body text keys come from the finding id, and turns a finding
 * into JSON whose keys always come out in the same fixed order.
 */
#include "tovrin/core/finding.hpp"

#include <utility>

namespace tovrin::core {

// For an id whose enum name is X, the keys become finding.X.title and finding.X.body; recipe_id
// and params keep their defaults.
Finding Finding::make(FindingId id, Severity severity, base::Json args) {
  Finding finding;
  const std::string name(base::enum_name(id));
  finding.title_key = "finding." + name + ".title";
  finding.body_key = "finding." + name + ".body";
  finding.id = id;
  finding.severity = severity;
  finding.args = std::move(args);
  return finding;
}

base::OrderedJson finding_to_json(const Finding& finding) {
  base::OrderedJson out = base::OrderedJson::object();
  out["id"] = base::enum_name(finding.id);
  out["severity"] = base::enum_name(finding.severity);
  out["title_key"] = finding.title_key;
  out["body_key"] = finding.body_key;
  // Converting walks the sorted object, so the ordered copy keeps byte order.
  out["args"] = base::OrderedJson(finding.args);
  // An absent recipe is written as JSON null, so the key is present in every output.
  out["recipe_id"] = finding.recipe_id ? base::OrderedJson(*finding.recipe_id) : nullptr;
  out["params"] = base::OrderedJson(finding.params);
  return out;
}

}  // namespace tovrin::core
