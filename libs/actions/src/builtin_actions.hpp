#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin/actions/action.hpp"
#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::actions {

// The process-wide action objects, in registry order.
const Action& startup_disable_action();
const Action& disk_clean_action();
const Action& flush_dns_action();
const Action& use_public_dns_action();
const Action& clear_proxy_action();
const Action& enable_adapters_action();
const Action& renew_ip_action();

// Whether `names` holds `name`, exactly.
inline bool has_name(const std::vector<std::string>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}
// The names in first-seen order, each once.
inline std::vector<std::string> unique_names(std::vector<std::string> names) {
  std::vector<std::string> out;
  for (auto& name : names) {
    if (!has_name(out, name)) out.push_back(std::move(name));
  }
  return out;
}

// The list of texts under `key` of a rollback document (null when absent, which is refused like
// any value that is not such a list); every fault is invalid params.
[[nodiscard]] inline ActionResult<std::vector<std::string>> rollback_list(
    const base::Json& rollback, std::string_view key) {
  TOVRIN_TRY_WRAP(names, ActionError::invalid_params,
                  base::read_string_list(base::FieldReader(rollback).value_or_null(key)));
  return std::move(*names);
}

// What a step keeps: the settings it changed and those listed under `key`, which it found
// already as its fix wanted them. A document of a version before `key` does not tell the latter,
// so it may keep any.
[[nodiscard]] inline ActionResult<SettingSet> kept_list(const base::Json& rollback,
                                                        std::string_view key,
                                                        std::vector<std::string> changed) {
  if (base::FieldReader(rollback).value_or_null(key).is_null()) return SettingSet::every();
  TOVRIN_TRY(names, rollback_list(rollback, key));
  names->insert(names->end(), std::make_move_iterator(changed.begin()),
                std::make_move_iterator(changed.end()));
  return SettingSet::only(unique_names(std::move(*names)));
}

// The rollback document with `value` under `key` and its other keys as they were (a document
// that is no object counts as an empty one).
inline base::Json with_value(const base::Json& rollback, std::string_view key, base::Json value) {
  base::Json out = rollback.is_object() ? rollback : base::Json::object();
  out[std::string(key)] = std::move(value);
  return out;
}

// The required field `key` of an action's arguments, read by `read(value, extra...)`; every fault
// is invalid params. Arguments that are no object are named "struct P" in the fault: messages
// already given and recorded carry that text.
template <class Read, class... Extra>
[[nodiscard]] auto read_action_arg(const base::Json& args, std::string_view key, Read&& read,
                                   Extra&&... extra)
    -> ActionResult<typename decltype(read(args, std::forward<Extra>(extra)...))::value_type> {
  TOVRIN_TRY_WRAP(fields, ActionError::invalid_params, base::FieldReader::open(args, "struct P"));
  TOVRIN_TRY_WRAP(value, ActionError::invalid_params,
                  fields->required(key, std::forward<Read>(read), std::forward<Extra>(extra)...));
  return std::move(*value);
}

}  // namespace tovrin::actions
