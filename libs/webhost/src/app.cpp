/*
 * Implements the handles an application works with, all sharing one detail::Host through a
 * shared_ptr. Builder collects plug-ins, the command handler and the setup hook, and build checks
 * them, creates the host and runs the plug-ins' setup. Application pairs that host with a backend
 * and runs it. App and Window forward queries to the host; Window actions run at once on the UI
 * thread or are posted to it. Resolver carries one command call and answers it through the host at
 * most once, rejecting it if it is dropped unanswered.
 */
#include <tovrin/webhost/app.hpp>

#include <fmt/format.h>

#include <tovrin/webhost/backend.hpp>
#include <tovrin/webhost/folders.hpp>

#include "host.hpp"
#include "system.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::webhost {

// ---- Resolver ----

Resolver::Resolver(std::shared_ptr<detail::Host> host, std::string window, std::uint64_t id,
                   std::string command)
    : host_(std::move(host)), window_(std::move(window)), id_(id), command_(std::move(command)) {}

// Moving the shared_ptr leaves other.host_ null, so the moved-from resolver's destructor answers
// nothing.
Resolver::Resolver(Resolver&& other) noexcept
    : host_(std::move(other.host_)),
      window_(std::move(other.window_)),
      id_(other.id_),
      command_(std::move(other.command_)) {}

Resolver& Resolver::operator=(Resolver&& other) noexcept {
  if (this != &other) {
    // The call this resolver still holds is rejected before it takes over another, so that call
    // still gets an answer.
    if (host_) settle(false, fmt::format("command {} ended without an answer", command_));
    host_ = std::move(other.host_);
    window_ = std::move(other.window_);
    id_ = other.id_;
    command_ = std::move(other.command_);
  }
  return *this;
}

Resolver::~Resolver() {
  // A resolver dropped without resolve or reject answers its call with an error; a moved-from or
  // already settled one has no host and stays silent.
  if (host_) settle(false, fmt::format("command {} ended without an answer", command_));
}

void Resolver::resolve(base::OrderedJson value) {
  settle(true, std::move(value));
}
void Resolver::reject(std::string text) {
  // The rejection's value is the text as a JSON string.
  settle(false, base::OrderedJson(std::move(text)));
}

void Resolver::settle(bool ok, base::OrderedJson value) {
  // host_ is emptied before the reply, so a later resolve, reject, move-assignment or destructor
  // finds no host and returns: each call gets one answer.
  if (!host_) return;
  auto host = std::move(host_);
  host_.reset();
  host->reply(std::move(window_), id_, ok, std::move(value));
}

// ---- Window ----

Window::Window(std::shared_ptr<detail::Host> host, std::string label)
    : host_(std::move(host)), label_(std::move(label)) {}

namespace {

// Runs a window action on the UI thread: at once when already there, else queued.
void act(const std::shared_ptr<detail::Host>& host, const std::string& label,
         void (*action)(BackendWindow&)) {
  // On the UI thread the window is looked up and acted on directly; a label with no window does
  // nothing.
  if (host->on_ui_thread()) {
    if (auto* w = host->window(label)) action(*w);
    return;
  }
  // The task captures the host's raw pointer and a copy of the label and looks the window up again
  // when it runs, so a window closed in between is skipped.
  host->post([host = host.get(), label, action] {
    if (auto* w = host->window(label)) action(*w);
  });
}

}  // namespace

void Window::minimize() const {
  // Each lambda captures nothing, so it converts to the plain function pointer that act takes.
  act(host_, label_, [](BackendWindow& w) { w.minimize(); });
}
void Window::unminimize() const {
  act(host_, label_, [](BackendWindow& w) { w.unminimize(); });
}
void Window::maximize() const {
  act(host_, label_, [](BackendWindow& w) { w.maximize(); });
}
void Window::unmaximize() const {
  act(host_, label_, [](BackendWindow& w) { w.unmaximize(); });
}
void Window::toggle_maximize() const {
  // The choice is made when the action runs on the UI thread, from the window's state at that
  // moment, not when toggle_maximize was called.
  act(host_, label_, [](BackendWindow& w) {
    if (w.is_maximized()) {
      w.unmaximize();
    } else {
      w.maximize();
    }
  });
}
void Window::close() const {
  act(host_, label_, [](BackendWindow& w) { w.close(); });
}
void Window::set_focus() const {
  act(host_, label_, [](BackendWindow& w) { w.set_focus(); });
}
void Window::start_dragging() const {
  act(host_, label_, [](BackendWindow& w) { w.start_dragging(); });
}
bool Window::is_minimized() const {
  // Queries read the window directly without posting; a label with no window reads as not
  // minimized.
  auto* w = host_->window(label_);
  return w && w->is_minimized();
}
bool Window::is_maximized() const {
  auto* w = host_->window(label_);
  return w && w->is_maximized();
}
Window::Size Window::inner_size() const {
  auto* w = host_->window(label_);
  // A missing window gives a default-constructed Size.
  return w ? Size{w->width(), w->height()} : Size{};
}

// ---- App ----

const Context& App::context() const {
  return host_->context();
}

std::optional<Window> App::window(std::string_view label) const {
  // A handle is returned only for a label the host knows now; its methods still look the window up
  // on every call.
  if (!host_->window(label)) return std::nullopt;
  return Window(host_, std::string(label));
}

void App::emit(std::string_view name, base::OrderedJson payload) const {
  host_->emit(name, std::move(payload));
}

void App::spawn(std::move_only_function<void()> job) const {
  // Jobs go to detail::start_job, not to the host's UI queue.
  detail::start_job(std::move(job));
}

void App::run_on_ui(std::move_only_function<void()> task) const {
  host_->post(std::move(task));
}

void App::exit(int code) const {
  // Quitting is queued behind tasks already posted, and does nothing if the host has no backend
  // when the task runs.
  host_->post([host = host_.get(), code] {
    if (host->backend()) host->backend()->quit(code);
  });
}

bool App::on_ui_thread() const {
  return host_->on_ui_thread();
}

std::expected<std::filesystem::path, std::string> App::app_data_dir() const {
  // A folder resolution failure is returned unchanged.
  TOVRIN_TRY(folders, resolve_folders(host_->context()));
  return folders->app_data;
}

bool App::manage_erased(std::type_index type, std::shared_ptr<void> value) const {
  return host_->manage(type, std::move(value));
}

std::shared_ptr<void> App::state_erased(std::type_index type) const {
  return host_->state(type);
}

void App::set_external_opener(std::function<void(const std::string& url)> open) const {
  host_->set_external_opener(std::move(open));
}

// ---- Application ----

Application::Application(std::shared_ptr<detail::Host> host, std::unique_ptr<Backend> backend)
    : host_(std::move(host)), backend_(std::move(backend)) {}
Application::Application(Application&&) noexcept = default;
Application& Application::operator=(Application&&) noexcept = default;
Application::~Application() = default;

App Application::handle() const {
  return App(host_);
}

// The host drives this application's backend; its result is returned as is.
int Application::run() {
  return host_->run(*backend_);
}

// ---- Builder ----

Builder::Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  hook_ = std::move(hook);
  return *this;
}

std::expected<Application, std::string> Builder::build(Context context,
                                                       std::unique_ptr<Backend> backend) {
  // Checks run before anything is created, in this order: backend, duplicate window labels, null
  // plug-ins.
  if (!backend) return std::unexpected(std::string("no backend to run the application"));
  // Each label is compared with every earlier one; for labels main, settings, main the check stops
  // at i = 2, j = 0 with "window label main configured twice".
  for (std::size_t i = 0; i < context.windows.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (context.windows[i].label == context.windows[j].label) {
        return std::unexpected(
            fmt::format("window label {} configured twice", context.windows[i].label));
      }
    }
  }
  for (const auto& p : plugins_) {
    if (!p) return std::unexpected(std::string("null plug-in"));
  }
  // The plug-ins, handler and hook are moved into the host; clearing plugins_ leaves the builder
  // with an empty list.
  auto host = std::make_shared<detail::Host>(std::move(context), std::move(plugins_),
                                             std::move(handler_), std::move(hook_));
  plugins_.clear();
  // Plug-in setup runs inside build; on failure its error is returned and the new host is released
  // with it.
  TOVRIN_TRY_VOID(host->setup_plugins());
  return Application(std::move(host), std::move(backend));
}

}  // namespace tovrin::webhost
