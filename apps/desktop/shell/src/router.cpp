/*
 * Dispatches each page command by name. It first reads the arguments, rejecting the call with the
 * first bad one, then fetches the registered AppState, rejecting when it is absent. Short commands
 * are settled at once through settle. Long ones go to spawn_job, whose lambda holds copies of the
 * shared platform and journal pointers and an emitter over a copy of the app, so the work can
 * outlive this call. Every handled path returns true; only an unknown name returns false.
 */
#include "router.hpp"

#include <fmt/format.h>

#include <utility>

#include "command_args.hpp"
#include "commands.hpp"

namespace tovrin::shell {
namespace {

using webhost::App;
using webhost::Invocation;
using webhost::Resolver;

// Gives the call its one answer: a value resolves it and an error text rejects it, both moved out
// of result.
void settle(Resolver& resolver, CommandResult result) {
  if (result) {
    resolver.resolve(std::move(*result));
  } else {
    resolver.reject(std::move(result.error()));
  }
}

// Settles the call with the first argument that failed; true when all were read.
template <class... Args>
bool read_all(Resolver& resolver, const ArgResult<Args>&... args) {
  std::string error;
  // Left to right: the first failure in the commands' argument order wins.
  ((error.empty() && !args ? (error = args.error(), 0) : 0), ...);
  if (error.empty()) return true;
  resolver.reject(std::move(error));
  return false;
}

// The state registered at start-up; null (and the call rejected) only when it never was.
std::shared_ptr<AppState> app_state(const App& app, Invocation& call) {
  auto state = app.state<AppState>();
  // The rejection is done here, so callers only return true on null and must not settle again.
  if (!state) {
    call.resolver.reject(
        fmt::format("application state is not registered for command `{}`", call.command));
  }
  return state;
}

Emit emitter(const App& app) {
  // Captures the App by value, so the emitter still works inside a background job after
  // command_router has returned.
  return [app](std::string_view name, base::OrderedJson payload) {
    app.emit(name, std::move(payload));
  };
}

// The whole work of a long command in one background job, which settles the call when done.
template <class Job>
void spawn_job(const App& app, Resolver resolver, Job job) {
  // Mutable because settle takes the captured resolver by non-const reference.
  app.spawn([resolver = std::move(resolver), job = std::move(job)]() mutable {
    settle(resolver, job());
  });
}

}  // namespace

bool command_router(App& app, Invocation& call, const Clock& clock) {
  const std::string& name = call.command;
  const ArgReader args(name, call.args);
  Resolver& resolver = call.resolver;

  if (name == "scan") {
    auto state = app_state(app, call);
    // True, not false: the call is already rejected, and false would hand it to the host to reject
    // again as not found.
    if (!state) return true;
    spawn_job(app, std::move(resolver),
              [platform = state->platform, demo = state->demo, emit = emitter(app)] {
                return scan_job(*platform, demo, emit);
              });
  } else if (name == "topic_check") {
    auto topic = args.get("topic", base::read_enum<Topic>, "a string");
    // Arguments are checked before the state is fetched, so a bad argument is reported even when
    // no state is registered.
    if (!read_all(resolver, topic)) return true;
    auto state = app_state(app, call);
    if (!state) return true;
    spawn_job(app, std::move(resolver),
              [platform = state->platform, topic = *topic, demo = state->demo,
               emit = emitter(app)] { return topic_job(*platform, topic, demo, emit); });
  } else if (name == "network_check") {
    auto state = app_state(app, call);
    if (!state) return true;
    spawn_job(app, std::move(resolver),
              [platform = state->platform, demo = state->demo, emit = emitter(app)] {
                return network_check_job(*platform, demo, emit);
              });
  } else if (name == "defender_scan") {
    auto state = app_state(app, call);
    if (!state) return true;
    spawn_job(app, std::move(resolver),
              [platform = state->platform] { return defender_scan_job(*platform); });
  } else if (name == "apply_fixes") {
    auto fixes = args.get("fixes", read_fix_requests);
    if (!read_all(resolver, fixes)) return true;
    auto state = app_state(app, call);
    if (!state) return true;
    spawn_job(app, std::move(resolver),
              [journal = state->journal, platform = state->platform, fixes = std::move(*fixes),
               clock] { return apply_job(journal, *platform, fixes, clock); });
  } else if (name == "undo_fix") {
    auto id = args.get("id", base::read_i64, kI64);
    if (!read_all(resolver, id)) return true;
    auto state = app_state(app, call);
    if (!state) return true;
    spawn_job(app, std::move(resolver),
              [journal = state->journal, platform = state->platform, id = *id, clock] {
                return undo_job(journal, *platform, id, clock);
              });
  } else if (name == "history") {
    // A background job too: it waits for the journal lock while a fix is applied or undone,
    // which must never freeze the window.
    auto state = app_state(app, call);
    if (!state) return true;
    spawn_job(app, std::move(resolver),
              [journal = state->journal, clock] { return history_job(journal, clock); });
  } else if (name == "preview_fix") {
    auto recipe_id = args.get("recipeId", base::read_string);
    auto params = args.get("params", read_any);
    if (!read_all(resolver, recipe_id, params)) return true;
    auto state = app_state(app, call);
    if (!state) return true;
    // Run and settled on this thread with no job, as are the three commands below.
    settle(resolver, preview_fix(*recipe_id, *params, *state->platform));
  } else if (name == "open_website") {
    auto site = args.get("site", base::read_enum<core::Site>, "a string");
    if (!read_all(resolver, site)) return true;
    auto state = app_state(app, call);
    if (!state) return true;
    settle(resolver, open_website(*site, *state->platform));
  } else if (name == "open_system_page") {
    auto page = args.get("page", base::read_enum<core::SystemPage>, "a string");
    if (!read_all(resolver, page)) return true;
    auto state = app_state(app, call);
    if (!state) return true;
    settle(resolver, open_system_page(*page, *state->platform));
  } else if (name == "restart_computer") {
    auto state = app_state(app, call);
    if (!state) return true;
    settle(resolver, restart_computer(*state->platform));
  } else {
    return false;
  }
  // Reached by every known command, whether its call is already settled or left to its job.
  return true;
}

}  // namespace tovrin::shell
