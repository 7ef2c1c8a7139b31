#include <utility>

#include "commands.hpp"
#include "tovrin/actions/fix_planning.hpp"

namespace tovrin::shell {
namespace {

// null for "nothing", or the platform error's display text.
[[nodiscard]] CommandResult nothing_or(const core::PlatformResult<void>& result) {
  if (!result) return std::unexpected(result.error().display());
  return base::OrderedJson(nullptr);
}

}  // namespace

CommandResult preview_fix(std::string_view recipe_id, const base::Json& params,
                          const core::Platform& platform) {
  return preview_fix_with_catalog(actions::recipe_catalog(), recipe_id, params, platform);
}

// Planning and describing only: neither the journal nor the PC is touched.
CommandResult preview_fix_with_catalog(const actions::RecipeCatalog& catalog,
                                       std::string_view recipe_id, const base::Json& params,
                                       const core::Platform& platform) {
  auto steps = actions::plan_fix(catalog, recipe_id, params);
  if (!steps) return std::unexpected(steps.error().display());
  base::OrderedJson keys = base::OrderedJson::array();
  for (const auto& step : *steps) {
    auto described = step.action->describe(step.args, platform);
    // One failing step refuses the whole preview: a partial list would understate the fix.
    if (!described) return std::unexpected(described.error().display());
    for (auto& key : *described) keys.push_back(std::move(key));
  }
  // Whether the fix could be undone is told here, so the page can say so before it is applied:
  // the same answer its outcome and its history entry give once it is.
  base::OrderedJson out = base::OrderedJson::object();
  out["changes"] = std::move(keys);
  out["reversible"] = actions::all_actions_reversible(actions::action_ids(*steps));
  return out;
}

CommandResult open_website(core::Site site, const core::Platform& platform) {
  return nothing_or(platform.open_website(site));
}

CommandResult open_system_page(core::SystemPage page, const core::Platform& platform) {
  return nothing_or(platform.open_system_page(page));
}

CommandResult restart_computer(const core::Platform& platform) {
  return nothing_or(platform.restart_computer());
}

CommandResult defender_scan_job(const core::Platform& platform) {
  auto found = platform.defender_quick_scan();
  if (!found) return std::unexpected(found.error().display());
  return base::OrderedJson(*found);
}

}  // namespace tovrin::shell
