// The Windows backend's loop: start-up (the runtime, its environment, each window and its web
// view, tried once more from a fresh environment), the message loop, and the calls from the host.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include <tovrin/webhost/folders.hpp>

#include "app_user_model.hpp"
#include "dialog_language_windows.hpp"
#include "system_look.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/win/text.hpp"
#include "web_view_window.hpp"

namespace tovrin::webhost {

using namespace webview2;
using namespace detail;

namespace {

constexpr const wchar_t* kWakeClass = L"TovrinWebViewWake";
constexpr UINT kWakeMessage = WM_APP + 1;

}  // namespace

void WindowsBackend::Impl::show_error(const std::string& text) {
  const std::string title = host ? host->context().product_name : std::string("Error");
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (options.show_error) {
    options.show_error(title, text);
  } else {
    MessageBoxW(nullptr, win::to_wide(text).c_str(), win::to_wide(title).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
}

void WindowsBackend::Impl::defer(std::function<void()> task) {
  deferred.push_back(std::move(task));
  if (HWND w = wake_window.load()) PostMessageW(w, kDeferredMessage, 0, 0);
}

void WindowsBackend::Impl::run_deferred() {
  while (!deferred.empty()) {
    auto task = std::move(deferred.front());
    deferred.pop_front();
    task();
  }
}

void WindowsBackend::Impl::fail(std::string text) {
  if (quitting || failing) return;
  failing = true;
  defer([this, text = std::move(text)] {
    if (quitting) return;
    show_error(text);
    quit(1);
  });
}

void WindowsBackend::Impl::quit(int code) {
  exit_code = code;
  quitting = true;
  PostQuitMessage(code);
}

void WindowsBackend::Impl::window_destroyed(WebViewWindow* window) {
  auto it = windows.find(window->config().label);
  if (it == windows.end() || it->second.get() != window) return;
  // Kept until the loop ends: this runs inside the window's own messages.
  closed.push_back(std::move(it->second));
  windows.erase(it);
  if (windows.empty() && !quitting) quit(exit_code);
}

void WindowsBackend::Impl::refresh_theme() {
  dark = apps_use_dark_theme();
  if (background) DeleteObject(background);
  background = CreateSolidBrush(background_color());
  for (auto& [label, win] : windows) win->apply_theme();
}

namespace {

LRESULT CALLBACK wake_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kWakeMessage || msg == kDeferredMessage) {
    auto* impl = reinterpret_cast<WindowsBackend::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!impl || !impl->host) return 0;
    if (msg == kDeferredMessage) {
      impl->run_deferred();
    } else {
      impl->wake_pending.store(false);
      impl->host->drain();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool register_wake_class() {
  WNDCLASSEXW wake{};
  wake.cbSize = sizeof wake;
  wake.lpfnWndProc = wake_proc;
  wake.hInstance = GetModuleHandleW(nullptr);
  wake.lpszClassName = kWakeClass;
  return RegisterClassExW(&wake) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

WindowsBackend::WindowsBackend(WindowsOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->bridge = win::to_wide(detail::bridge_script(impl_->token, kOrigin));
}

WindowsBackend::~WindowsBackend() = default;

std::string WindowsBackend::origin() const {
  return std::string(kOrigin);
}

namespace {

// COM in this thread's single-threaded apartment, as the runtime needs, for the loop's life.
class ComApartment {
 public:
  ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (initialized_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialized_;
};

// Why start-up stopped: a cause to tell the user, or a window closed (or the app told to end)
// before its web view was there, which is no failure and ends with the app's exit code.
struct StartFailure {
  detail::StartCause cause = detail::StartCause::failed;
  std::string detail;
  bool cancelled = false;
  std::string data_folder;  // named by the causes about it
};
using Started = std::expected<void, StartFailure>;

StartFailure failed(detail::StartCause cause, std::string detail) {
  return StartFailure{.cause = cause, .detail = std::move(detail)};
}

StartFailure creation_failure(const runtime::CreationError& error) {
  if (error.cancelled) return StartFailure{.cancelled = true};
  return failed(detail::cause_of(static_cast<std::uint32_t>(error.code)), error.text);
}

// Per-monitor DPI awareness: the manifest of the program asks for it already; a program without
// one (the tests) asks here. Refused when it is set, which is fine.
void set_dpi_awareness() {
  if (const auto set = SystemFunctions::get().set_dpi_awareness) {
    set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
  }
}

}  // namespace

// Everything start-up made, undone when the loop ends or start-up stops: the web views first,
// then the windows, the environment and the message window. Once only.
class WindowsBackend::Impl::Scope {
 public:
  explicit Scope(Impl& impl) : impl_(impl) {}
  ~Scope() { close(); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  void close() {
    if (closed_) return;
    closed_ = true;
    for (auto& [label, win] : impl_.windows) win->release_web_view();
    while (!impl_.windows.empty()) {
      HWND hwnd = impl_.windows.begin()->second->hwnd();
      if (hwnd) {
        DestroyWindow(hwnd);
      } else {
        impl_.windows.erase(impl_.windows.begin());
      }
    }
    impl_.closed.clear();
    impl_.deferred.clear();
    impl_.environment.reset();
    if (HWND wake = impl_.wake_window.exchange(nullptr)) DestroyWindow(wake);
    if (impl_.background) DeleteObject(impl_.background);
    impl_.background = nullptr;
    // A WM_QUIT left by a failure must not end the caller's next loop.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

 private:
  Impl& impl_;
  bool closed_ = false;
};

namespace {

// The hidden window that the host's wake-ups and the deferred work are posted to.
Started open_message_window(WindowsBackend::Impl& impl) {
  if (!WebViewWindow::register_class() || !register_wake_class()) {
    return std::unexpected(
        failed(detail::StartCause::failed, fmt::format("cannot register the window class: {}",
                                                       win::system_error_text(GetLastError()))));
  }
  HWND wake = CreateWindowExW(0, kWakeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!wake) {
    return std::unexpected(failed(
        detail::StartCause::failed,
        fmt::format("cannot create a message window: {}", win::system_error_text(GetLastError()))));
  }
  SetWindowLongPtrW(wake, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&impl));
  impl.wake_window.store(wake);
  PostMessageW(wake, kWakeMessage, 0, 0);  // what was queued before the window existed
  return {};
}

// The web view's data folder, made when missing; our own check of it names the cause.
std::expected<std::filesystem::path, StartFailure> data_folder(const Context& context) {
  auto folders = resolve_folders(context);
  if (!folders) {
    return std::unexpected(
        failed(detail::StartCause::failed,
               fmt::format("no folder for the web view's data: {}", folders.error())));
  }
  std::error_code ec;
  std::filesystem::create_directories(folders->webview_data, ec);
  std::optional<detail::StartCause> cause;
  if (ec == std::errc::permission_denied) cause = detail::StartCause::access_denied;
  if (ec == std::errc::no_space_on_device) cause = detail::StartCause::disk_full;
  if (ec == std::errc::file_exists || ec == std::errc::not_a_directory) {
    cause = detail::StartCause::data_folder_is_file;
  }
  if (cause) {
    const std::string shown = win::from_wide(folders->webview_data.wstring());
    auto failure = failed(*cause, fmt::format("cannot create {}: {}", shown, ec.message()));
    failure.data_folder = shown;
    return std::unexpected(std::move(failure));
  }
  return std::move(folders->webview_data);
}

struct LoadedRuntime {
  runtime::Runtime runtime;
  webview2::CreateEnvironmentFn create;
};

std::expected<LoadedRuntime, StartFailure> load_runtime() {
  auto runtime = runtime::find_installed_runtime();
  if (!runtime) {
    return std::unexpected(failed(runtime.error().too_old ? detail::StartCause::runtime_too_old
                                                          : detail::StartCause::no_runtime,
                                  runtime.error().text));
  }
  auto entry = runtime::load_runtime(*runtime);
  if (!entry) return std::unexpected(failed(detail::StartCause::failed, entry.error()));
  return LoadedRuntime{std::move(*runtime), *entry};
}

// Every configured window and its web view in one environment. A creation that fails is tried
// once more from a fresh environment, as the runtime asks, unless the failure says that cannot
// help; the windows made the first time are kept.
Started create_windows(WindowsBackend::Impl& impl, const LoadedRuntime& loaded,
                       const std::filesystem::path& folder) {
  for (int attempt = 0;; ++attempt) {
    const bool last = attempt > 0;
    auto environment = runtime::create_environment(loaded.runtime, loaded.create, folder.wstring());
    if (!environment) {
      if (!last && environment.error().may_retry) continue;
      return std::unexpected(creation_failure(environment.error()));
    }
    impl.environment = std::move(*environment);

    std::optional<runtime::CreationError> attach_failed;
    for (const auto& config : impl.host->context().windows) {
      auto it = impl.windows.find(config.label);
      if (it == impl.windows.end()) {
        auto win = std::make_unique<WebViewWindow>(impl, config);
        auto* raw = win.get();
        impl.windows.emplace(config.label, std::move(win));
        if (auto created = raw->create(); !created) {
          return std::unexpected(failed(detail::StartCause::failed, created.error()));
        }
        it = impl.windows.find(config.label);
      }
      if (auto attached = it->second->attach_web_view(); !attached) {
        attach_failed = std::move(attached.error());
        break;
      }
    }
    if (!attach_failed) return {};
    if (last || !attach_failed->may_retry) {
      return std::unexpected(creation_failure(*attach_failed));
    }
    for (auto& [label, win] : impl.windows) win->release_web_view();
    impl.environment.reset();
  }
}

// Start-up in order: the message window, the data folder, the runtime, then the environment and
// the windows.
Started start(WindowsBackend::Impl& impl) {
  TOVRIN_TRY_VOID(open_message_window(impl));
  TOVRIN_TRY(folder, data_folder(impl.host->context()));
  register_app_user_model(impl.host->context(), *folder);
  TOVRIN_TRY(loaded, load_runtime());
  impl.dark = apps_use_dark_theme();
  impl.background = CreateSolidBrush(impl.background_color());
  auto created = create_windows(impl, *loaded, *folder);
  if (!created) created.error().data_folder = win::from_wide(folder->wstring());
  return created;
}

void run_loop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

int WindowsBackend::run(BackendHost& host) {
  auto& impl = *impl_;
  impl.host = &host;
  impl.exit_code = 0;
  impl.quitting = false;
  impl.failing = false;
  if (host.context().windows.empty()) {
    host.windows_created();
    return 0;
  }
  impl.language = detail::dialog_language_of(host.context());
  set_dpi_awareness();
  set_app_user_model_id(host.context());
  ComApartment com;
  Impl::Scope scope(impl);

  if (auto started = start(impl); !started) {
    // Gone before the message: the window is not left standing behind it.
    scope.close();
    const StartFailure& failure = started.error();
    if (failure.cancelled) return impl.exit_code;
    impl.show_error(detail::start_failure_text(failure.cause, host.context().product_name,
                                               failure.detail, impl.language, failure.data_folder));
    return 1;
  }
  host.windows_created();
  run_loop();
  impl.quitting = true;
  return impl.exit_code;
}

void WindowsBackend::wake() {
  impl_->wake_pending.store(true);
  if (HWND w = impl_->wake_window.load()) PostMessageW(w, kWakeMessage, 0, 0);
}

BackendWindow* WindowsBackend::window(std::string_view label) {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second.get();
}

void WindowsBackend::deliver(std::string_view label, const PageDelivery& delivery) {
  auto it = impl_->windows.find(label);
  if (it != impl_->windows.end()) it->second->queue(delivery);
}

void WindowsBackend::flush() {
  for (auto& [label, win] : impl_->windows) win->flush();
}

void WindowsBackend::quit(int code) {
  impl_->quit(code);
}

HWND WindowsBackend::native_window(std::string_view label) {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second->hwnd();
}

}  // namespace tovrin::webhost
