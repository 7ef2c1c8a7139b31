#pragma once

// The API an application codes against: build the application with plug-ins, one command handler
// and a start-up hook, then run its loop. Backends (gtk.hpp, headless.hpp, windows.hpp) supply
// the window.
//
//   auto app = webhost::Builder()
//                  .plugin(webhost::opener_plugin())
//                  .plugin(webhost::notification_plugin())
//                  .plugin(webhost::autostart_plugin({.args = {"--minimized"}}))
//                  .invoke_handler(command_router)
//                  .setup(setup_hook)
//                  .build(generated_context(), webhost::make_gtk_backend());
//   return app->run();
//
// Threads: the thread that calls Application::run() is the UI thread. The setup hook, the command
// handler and the plug-ins run there. Events, command results and run_on_ui() tasks from any
// thread go through one ordered queue onto the UI thread, so whatever a job emits before it
// settles its call reaches the page before that call's result.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <tovrin/base/json.hpp>
#include <tovrin/webhost/context.hpp>
#include <tovrin/webhost/permissions.hpp>

namespace tovrin::webhost {

namespace detail {
class Host;
}
class Backend;
class App;

// Settles one command call exactly once, from any thread: the first resolve() or reject() counts,
// later ones do nothing. A resolver dropped unsettled rejects its call, so no page promise hangs.
class Resolver {
 public:
  Resolver() = default;
  Resolver(Resolver&& other) noexcept;
  Resolver& operator=(Resolver&& other) noexcept;
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;
  ~Resolver();

  // Objects keep the order of their keys to the page: a record built as OrderedJson arrives in
  // field order; a base::Json converts implicitly and arrives sorted.
  void resolve(base::OrderedJson value);
  void reject(std::string text);
  // True while the call can still be settled through this resolver.
  explicit operator bool() const { return host_ != nullptr; }

 private:
  friend class detail::Host;
  Resolver(std::shared_ptr<detail::Host> host, std::string window, std::uint64_t id,
           std::string command);
  void settle(bool ok, base::OrderedJson value);

  std::shared_ptr<detail::Host> host_;
  std::string window_;
  std::uint64_t id_ = 0;
  std::string command_;
};

// One command call from a page.
struct Invocation {
  std::string command;  // the app command's name; for a plug-in, the command after "|"
  base::Json args;      // the call's arguments as the page sent them (normally an object)
  std::string window;   // label of the calling window
  Resolver resolver;
};

// A window of the running application, found by label. Queries must be made on the UI thread;
// the actions may be asked from any thread (off the UI thread they are queued there). Once the
// window has closed, actions do nothing and queries answer false / {0, 0}.
class Window {
 public:
  const std::string& label() const { return label_; }
  void minimize() const;
  void unminimize() const;
  void maximize() const;
  void unmaximize() const;
  void toggle_maximize() const;
  void close() const;
  // Brings the window to the front, restored when it was minimized, with the keyboard in its
  // page. Whether the system lets it come to the front is the system's call.
  void set_focus() const;
  // Moves the window with the pointer while the button pressed on the page stays down.
  void start_dragging() const;
  bool is_minimized() const;
  bool is_maximized() const;
  struct Size {
    int width = 0;
    int height = 0;
  };
  Size inner_size() const;

 private:
  friend class App;
  Window(std::shared_ptr<detail::Host> host, std::string label);
  std::shared_ptr<detail::Host> host_;
  std::string label_;
};

// Handle of the running application, given to the setup hook, the command handler and the
// plug-ins; cheap to copy, and usable from any thread (except where noted).
class App {
 public:
  const Context& context() const;

  // The window with this label, if it exists. UI thread.
  std::optional<Window> window(std::string_view label) const;

  // Sends event `name` with `payload` to every web view, keys in the payload's own order. Any
  // thread.
  void emit(std::string_view name, base::OrderedJson payload) const;

  // Runs `job` on a worker thread of its own. Any thread.
  void spawn(std::move_only_function<void()> job) const;

  // Runs `task` on the UI thread, in order with events and results. Any thread.
  void run_on_ui(std::move_only_function<void()> task) const;

  // Ends the loop; Application::run() returns `code`. Any thread.
  void exit(int code) const;

  bool on_ui_thread() const;

  // The application data folder (folders.hpp); not created here.
  [[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir() const;

  // The state registry, keyed by type: the first value registered for a type stays; manage()
  // answers false and drops `value` when one is already there. Any thread.
  template <class T>
  bool manage(std::shared_ptr<T> value) const {
    return manage_erased(typeid(T), std::static_pointer_cast<void>(std::move(value)));
  }
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state_erased(typeid(T)));
  }

  // Where the host hands an http(s) address that the window was asked to navigate to (it never
  // leaves the app's origin). The opener plug-in installs its launcher here.
  void set_external_opener(std::function<void(const std::string& url)> open) const;

 private:
  friend class detail::Host;
  friend class Application;
  explicit App(std::shared_ptr<detail::Host> host) : host_(std::move(host)) {}
  bool manage_erased(std::type_index type, std::shared_ptr<void> value) const;
  std::shared_ptr<void> state_erased(std::type_index type) const;

  std::shared_ptr<detail::Host> host_;
};

// A plug-in serves the page's "plugin:<name>|<command>" calls.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Called once while the application is built, in registration order, after the host's own.
  [[nodiscard]] virtual std::expected<void, std::string> setup(App& app) {
    (void)app;
    return {};
  }
  // On the UI thread. Return false, leaving `call.resolver` untouched, for a command it does not
  // have; the host then rejects the call as not found.
  virtual bool handle(App& app, Invocation& call) = 0;
  // Adds what the page may call of this plug-in (its commands, and for the opener the addresses
  // it may open); nothing by default. Asked once, while the application is built.
  virtual void grant(Capability& capability) const { (void)capability; }
};

// Gets every application command (names without "plugin:"). Same contract as Plugin::handle.
using CommandHandler = std::function<bool(App& app, Invocation& call)>;
// Runs once on the UI thread after the configured windows exist, before any command is served.
using SetupHook = std::function<void(App& app)>;

// A built application, ready to run.
class Application {
 public:
  Application(Application&&) noexcept;
  Application& operator=(Application&&) noexcept;
  ~Application();

  App handle() const;
  // On the calling thread, which becomes the UI thread: creates the windows, runs the setup hook,
  // then the loop until the last window closes (returns 0) or App::exit(code) (returns code).
  int run();

 private:
  friend class Builder;
  Application(std::shared_ptr<detail::Host> host, std::unique_ptr<Backend> backend);
  std::shared_ptr<detail::Host> host_;
  std::unique_ptr<Backend> backend_;
};

class Builder {
 public:
  Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  ~Builder();

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);
  // Fails for two plug-ins (or windows) of one name, a missing backend, or a plug-in whose setup
  // fails.
  [[nodiscard]] std::expected<Application, std::string> build(Context context,
                                                              std::unique_ptr<Backend> backend);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler handler_;
  SetupHook hook_;
};

}  // namespace tovrin::webhost
