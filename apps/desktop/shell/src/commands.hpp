#pragma once

// The bodies of the page's commands, free of the web-view host: each takes owned values and
// returns the command's JSON result or the rejection text. The router reads the arguments, runs
// these (the long ones as one background job each) and settles the call.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app_state.hpp"
#include "tovrin/actions/recipe_catalog.hpp"
#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/core/platform.hpp"
#include "tovrin/core/topics.hpp"

namespace tovrin::shell {

using CommandResult = std::expected<base::OrderedJson, std::string>;

// Sends one progress event to the page; callable from any thread.
using Emit = std::function<void(std::string_view event, base::OrderedJson payload)>;

using core::Topic;

// One requested fix, as the page sends it; other keys of the object are ignored.
struct FixRequest {
  std::string finding_id;
  std::string recipe_id;
  base::Json params;
};

// Checks: "scan-step" / "topic-step" events with the area name, then the report.
[[nodiscard]] CommandResult scan_job(const core::Platform& platform, bool demo, const Emit& emit);
[[nodiscard]] CommandResult topic_job(const core::Platform& platform, Topic topic, bool demo,
                                      const Emit& emit);

// Internet diagnosis: six "network-step" events, then the report.
[[nodiscard]] CommandResult network_check_job(const core::Platform& platform, bool demo,
                                              const Emit& emit);

// Fixes. `journal` is null when the journal is unavailable.
[[nodiscard]] CommandResult apply_job(const std::shared_ptr<GuardedJournal>& journal,
                                      const core::Platform& platform,
                                      const std::vector<FixRequest>& fixes, const Clock& clock);
[[nodiscard]] CommandResult undo_job(const std::shared_ptr<GuardedJournal>& journal,
                                     const core::Platform& platform, std::int64_t id,
                                     const Clock& clock);
[[nodiscard]] CommandResult history_job(const std::shared_ptr<GuardedJournal>& journal,
                                        const Clock& clock);

// Start-up recovery: rolls back every fix a crash left "applying", oldest first, and marks it
// "failed"; an entry whose roll-back fails stays "applying" for the next start. Then rolls back
// again what failed fixes left changed, newest first.
void recover_interrupted_fixes(actions::Journal& journal, const core::Platform& platform);

// Simple commands. preview_fix answers {"changes": the change keys of every step in step order,
// "reversible": whether the fix's journal entry could be undone}.
[[nodiscard]] CommandResult preview_fix(std::string_view recipe_id, const base::Json& params,
                                        const core::Platform& platform);
// preview_fix over `catalog` instead of the embedded one.
[[nodiscard]] CommandResult preview_fix_with_catalog(const actions::RecipeCatalog& catalog,
                                                     std::string_view recipe_id,
                                                     const base::Json& params,
                                                     const core::Platform& platform);
[[nodiscard]] CommandResult open_website(core::Site site, const core::Platform& platform);
[[nodiscard]] CommandResult open_system_page(core::SystemPage page, const core::Platform& platform);
[[nodiscard]] CommandResult restart_computer(const core::Platform& platform);
[[nodiscard]] CommandResult defender_scan_job(const core::Platform& platform);

}  // namespace tovrin::shell
