/*
 * Carries page messages from a backend to command handlers, and carries answers and events back,
 * with all dispatch happening on the UI thread. A message is held in pending_ until the setup hook
 * has run. It is then parsed and checked by check_command against what the plug-ins grant. A
 * "plugin:NAME|cmd" command goes to that plug-in and any other command goes to the application
 * handler, and each call is answered through its Resolver. Other threads reach the UI thread
 * through post, which queues tasks and wakes the backend once per batch, while drain runs a batch
 * and flushes the backend; emit and reply are posted tasks that hand PageDelivery values to the
 * backend.
 */
#include "host.hpp"

#include "bridge.hpp"

#include <fmt/format.h>

#include <tovrin/base/fatal.hpp>
#include <tovrin/webhost/folders.hpp>
#include <tovrin/webhost/permissions.hpp>

namespace tovrin::webhost::detail {

// The host's own event and window plug-ins go first, so an application plug-in with the same name
// is caught by setup_plugins; each plug-in adds its grants after the context's command windows are
// copied in.
Host::Host(Context context, std::vector<std::unique_ptr<Plugin>> plugins, CommandHandler handler,
           SetupHook hook)
    : context_(std::move(context)), handler_(std::move(handler)), hook_(std::move(hook)) {
  plugins_.push_back(make_event_plugin());
  plugins_.push_back(make_window_plugin());
  for (auto& p : plugins) plugins_.push_back(std::move(p));
  capability_.windows = context_.command_windows;
  for (const auto& p : plugins_) p->grant(capability_);
}

Host::~Host() = default;

std::expected<void, std::string> Host::setup_plugins() {
  // Every pair of names is compared before any setup runs, so a duplicate leaves all plug-ins
  // unstarted.
  for (std::size_t i = 0; i < plugins_.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (plugins_[j]->name() == plugins_[i]->name()) {
        return std::unexpected(fmt::format("plug-in {} registered twice", plugins_[i]->name()));
      }
    }
  }
  App handle = app();
  // Setup runs in registration order and stops at the first failure; plug-ins already set up are
  // not torn down here.
  for (auto& p : plugins_) {
    if (auto r = p->setup(handle); !r) {
      return std::unexpected(fmt::format("plug-in {} failed to start: {}", p->name(), r.error()));
    }
  }
  return {};
}

int Host::run(Backend& backend) {
  backend_ = &backend;
  // on_ui_thread compares against this id, so window() only works from the thread that called run.
  ui_thread_ = std::this_thread::get_id();
  {
    std::lock_guard lock(waker_mu_);
    // Published under waker_mu_, so post on another thread sees either this backend or null.
    waker_ = &backend;
  }
  const int code = backend.run(*this);
  {
    std::lock_guard lock(waker_mu_);
    // Cleared before the queue closes, so no wake reaches the backend after its run has returned.
    waker_ = nullptr;
  }
  std::deque<std::move_only_function<void()>> dropped;
  {
    std::lock_guard lock(queue_mu_);
    // From here post drops tasks, so a resolver destroyed below that posts a reply just loses it
    // instead of blocking on queue_mu_ held by this same thread.
    closed_ = true;
    dropped.swap(queue_);
  }
  // Dropped tasks may own resolvers, whose destructors post again: outside the lock.
  dropped.clear();
  backend_ = nullptr;
  return code;
}

void Host::windows_created() {
  App handle = app();
  // The hook runs before ready_ is set, so page messages that arrive meanwhile go to pending_
  // rather than being dispatched ahead of setup.
  if (hook_) hook_(handle);
  ready_ = true;
  // Calls that arrived while the hook ran, in arrival order.
  auto pending = std::move(pending_);
  // Cleared after the move so pending_ is known to be empty, whatever a moved-from vector holds.
  pending_.clear();
  for (const auto& m : pending) dispatch(m.sender, m.text);
}

void Host::page_message(const Sender& sender, std::string_view text) {
  if (!ready_) {
    pending_.push_back({sender, std::string(text)});
    return;
  }
  dispatch(sender, text);
}

void Host::dispatch(const Sender& sender, std::string_view text) {
  // The bridge writes every message with JSON.stringify; text that is no JSON object did not
  // come from it.
  auto read = read_bridge_text(text);
  if (!read.value || !read.value->is_object()) return;
  const auto& msg = *read.value;
  auto id_it = msg.find("id");
  // Without an id there is no call to answer.
  if (id_it == msg.end() || !id_it->is_number_unsigned()) return;
  // A reply can only reach the main frame, where this id names another call: drop, unanswered.
  if (!sender.main_frame) return;

  auto cmd_it = msg.find("cmd");
  const bool named = cmd_it != msg.end() && cmd_it->is_string();
  const std::string command = named ? cmd_it->get<std::string>() : std::string();
  // The resolver is built once the id is known to be good, so every return below answers the page;
  // the command name is empty when cmd is missing.
  Resolver resolver(shared_from_this(), sender.window, id_it->get<std::uint64_t>(), command);
  // A call the host cannot read whole is never carried out, but its page hears so and goes on.
  if (read.fault) {
    resolver.reject("invalid message: " + *read.fault);
    return;
  }
  if (!named) {
    resolver.reject("invalid message: no command");
    return;
  }
  auto args_it = msg.find("args");
  // A missing args field becomes an empty object, so handlers always receive JSON.
  base::Json args = args_it == msg.end() ? base::Json::object() : *args_it;

  // The permission gate: origin, window, command and arguments are checked against capability_
  // before any handler sees the call.
  if (auto allowed = check_command(capability_, backend_->origin(), sender, command, args);
      !allowed) {
    resolver.reject(allowed.error());
    return;
  }

  Invocation call{command, std::move(args), sender.window, std::move(resolver)};
  App handle = app();
  bool handled = false;
  try {
    // For "plugin:window|minimize", plugin_name is "window" (7 is the length of "plugin:") and the
    // plug-in sees command "minimize"; with no '|' or no matching plug-in, handled stays false.
    if (command.starts_with("plugin:")) {
      const auto bar = command.find('|');
      if (bar != std::string::npos) {
        const std::string_view plugin_name = std::string_view(command).substr(7, bar - 7);
        for (auto& p : plugins_) {
          if (p->name() != plugin_name) continue;
          call.command = command.substr(bar + 1);
          handled = p->handle(handle, call);
          break;
        }
      }
    } else if (handler_) {
      handled = handler_(handle, call);
    }
  } catch (const std::exception& e) {
    // The resolver is tested first because the handler received call and may have used it before
    // throwing.
    if (call.resolver)
      call.resolver.reject(fmt::format("command {} failed: {}", command, e.what()));
    return;
  }
  // An unknown command and a handler that returns false both get "not found".
  if (!handled && call.resolver) {
    call.resolver.reject(fmt::format("command {} not found", command));
  }
}

void Host::post(std::move_only_function<void()> task) {
  bool wake = false;
  {
    std::lock_guard lock(queue_mu_);
    if (closed_) return;
    queue_.push_back(std::move(task));
    // Only the first post after a drain asks for a wake: three posts before the UI thread drains
    // give one wake call and one drain.
    if (!wake_pending_) wake = wake_pending_ = true;
  }
  if (wake) {
    // waker_mu_ keeps run from clearing waker_ while the wake call is in progress.
    std::lock_guard lock(waker_mu_);
    if (waker_) waker_->wake();
  }
}

void Host::drain() {
  std::deque<std::move_only_function<void()>> tasks;
  {
    std::lock_guard lock(queue_mu_);
    tasks.swap(queue_);
    // Reset before the tasks run, so a task that posts starts a new wake and a new batch.
    wake_pending_ = false;
  }
  // Tasks run without the lock, so they may post freely.
  for (auto& t : tasks) t();
  tasks.clear();
  // The backend is flushed once per batch, after every task in it has run.
  if (backend_) backend_->flush();
}

void Host::emit(std::string_view name, base::OrderedJson payload) {
  post([this, name = std::string(name), payload = std::move(payload)]() mutable {
    if (!backend_) return;
    PageDelivery d{PageDelivery::Kind::event, std::move(name), 0, true, std::move(payload)};
    // Sent to every window named in the context, open or not; the headless backend drops labels it
    // no longer has.
    for (const auto& w : context_.windows) backend_->deliver(w.label, d);
  });
}

void Host::reply(std::string window, std::uint64_t id, bool ok, base::OrderedJson value) {
  post([this, window = std::move(window), id, ok, value = std::move(value)]() mutable {
    if (!backend_) return;
    backend_->deliver(window,
                      PageDelivery{PageDelivery::Kind::reply, {}, id, ok, std::move(value)});
  });
}

void Host::window_resized(std::string_view, int width, int height) {
  // The label is not used: every window gets the new size.
  emit("window-resized", base::Json{{"height", height}, {"width", width}});
}

void Host::navigation_refused(std::string_view, std::string_view url) {
  const std::string origin = origin_of(url);
  const std::string scheme = origin.substr(0, origin.find(':'));
  if (scheme != "http" && scheme != "https") return;
  std::function<void(const std::string&)> open;
  {
    std::lock_guard lock(state_mu_);
    // The opener is copied under state_mu_ and called after the lock is released, so it may itself
    // call set_external_opener.
    open = external_opener_;
  }
  if (open) open(std::string(url));
}

BackendWindow* Host::window(std::string_view label) const {
  // Windows are only touched on the UI thread; a query from any other thread is fatal.
  if (!on_ui_thread()) base::fatal("webhost: a window was queried off the UI thread");
  return backend_ ? backend_->window(label) : nullptr;
}

bool Host::manage(std::type_index type, std::shared_ptr<void> value) {
  std::lock_guard lock(state_mu_);
  // The first registration per type wins; a second one returns false and leaves the first value in
  // place.
  return states_.try_emplace(type, std::move(value)).second;
}

std::shared_ptr<void> Host::state(std::type_index type) const {
  std::lock_guard lock(state_mu_);
  auto it = states_.find(type);
  // Null when nothing was registered for the type.
  return it == states_.end() ? nullptr : it->second;
}

void Host::set_external_opener(std::function<void(const std::string&)> open) {
  std::lock_guard lock(state_mu_);
  external_opener_ = std::move(open);
}

}  // namespace tovrin::webhost::detail
