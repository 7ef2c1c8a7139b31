// The Windows backend's loop: start-up (the runtime, its environment, each window and its web
// view, tried once more from a fresh environment), the message loop, and the calls from the host.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include <tovrin/webhost/folders.hpp>

#include "dialog_language_windows.hpp"
#include "system_look.hpp"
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
  return kOrigin;
}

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

  // Per-monitor DPI awareness: the manifest of the program asks for it already; a program without
  // one (the tests) asks here. Refused when it is set, which is fine.
  if (const auto set = SystemFunctions::get().set_dpi_awareness) {
    set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
  }
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  struct ComScope {
    bool initialized;
    ~ComScope() {
      if (initialized) CoUninitialize();
    }
  } com_scope{SUCCEEDED(com)};

  HWND wake = nullptr;
  auto cleanup = [&] {
    for (auto& [label, win] : impl.windows) win->release_web_view();
    while (!impl.windows.empty()) {
      HWND hwnd = impl.windows.begin()->second->hwnd();
      if (hwnd) {
        DestroyWindow(hwnd);
      } else {
        impl.windows.erase(impl.windows.begin());
      }
    }
    impl.closed.clear();
    impl.deferred.clear();
    impl.environment.reset();
    impl.wake_window.store(nullptr);
    if (wake) DestroyWindow(wake);
    if (impl.background) DeleteObject(impl.background);
    impl.background = nullptr;
    // A WM_QUIT left by a failure must not end the caller's next loop.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  };
  const std::string& product = host.context().product_name;
  auto fail_start = [&](detail::StartCause cause, const std::string& reason) {
    cleanup();
    impl.show_error(detail::start_failure_text(cause, product, reason, impl.language));
    return 1;
  };
  auto creation_failed = [&](const runtime::CreationError& error) {
    // The window was closed, or the app told to end, before the web view was there: nothing to
    // tell, and nothing went wrong.
    if (error.cancelled) {
      const int code = impl.exit_code;
      cleanup();
      return code;
    }
    return fail_start(detail::cause_of(static_cast<std::uint32_t>(error.code)), error.text);
  };

  if (!WebViewWindow::register_class() || !register_wake_class()) {
    return fail_start(detail::StartCause::failed,
                      fmt::format("cannot register the window class: {}",
                                  win::system_error_text(GetLastError())));
  }
  wake = CreateWindowExW(0, kWakeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
  if (!wake) {
    return fail_start(
        detail::StartCause::failed,
        fmt::format("cannot create a message window: {}", win::system_error_text(GetLastError())));
  }
  SetWindowLongPtrW(wake, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&impl));
  impl.wake_window.store(wake);
  PostMessageW(wake, kWakeMessage, 0, 0);  // what was queued before the window existed

  auto folders = resolve_folders(host.context());
  if (!folders) {
    return fail_start(detail::StartCause::failed,
                      fmt::format("no folder for the web view's data: {}", folders.error()));
  }
  std::error_code ec;
  std::filesystem::create_directories(folders->webview_data, ec);
  if (ec == std::errc::permission_denied || ec == std::errc::no_space_on_device) {
    return fail_start(ec == std::errc::permission_denied ? detail::StartCause::access_denied
                                                         : detail::StartCause::disk_full,
                      fmt::format("cannot create {}: {}",
                                  win::from_wide(folders->webview_data.wstring()), ec.message()));
  }

  auto runtime = runtime::find_installed_runtime();
  if (!runtime) {
    return fail_start(runtime.error().too_old ? detail::StartCause::runtime_too_old
                                              : detail::StartCause::no_runtime,
                      runtime.error().text);
  }
  auto entry = runtime::load_runtime(*runtime);
  if (!entry) return fail_start(detail::StartCause::failed, entry.error());

  impl.dark = apps_use_dark_theme();
  impl.background = CreateSolidBrush(impl.background_color());
  // A creation that fails is tried once more from a fresh environment, as the runtime asks,
  // unless the failure says that cannot help.
  for (int attempt = 0;; ++attempt) {
    const bool last = attempt > 0;
    auto environment =
        runtime::create_environment(*runtime, *entry, folders->webview_data.wstring());
    if (!environment) {
      if (!last && environment.error().may_retry) continue;
      return creation_failed(environment.error());
    }
    impl.environment = std::move(*environment);

    std::optional<runtime::CreationError> failed;
    for (const auto& config : host.context().windows) {
      auto it = impl.windows.find(config.label);
      if (it == impl.windows.end()) {
        auto win = std::make_unique<WebViewWindow>(impl, config);
        auto* raw = win.get();
        impl.windows.emplace(config.label, std::move(win));
        if (auto created = raw->create(); !created) {
          return fail_start(detail::StartCause::failed, created.error());
        }
        it = impl.windows.find(config.label);
      }
      if (auto attached = it->second->attach_web_view(); !attached) {
        failed = std::move(attached.error());
        break;
      }
    }
    if (!failed) break;
    if (last || !failed->may_retry) return creation_failed(*failed);
    for (auto& [label, win] : impl.windows) win->release_web_view();
    impl.environment.reset();
  }

  host.windows_created();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  const int code = impl.exit_code;
  impl.quitting = true;
  cleanup();
  return code;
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
