#include <tovrin/webhost/gtk.hpp>

// The GTK backend's loop: start-up (display, compositing, the web context, the windows), the
// source that wakes the loop for the host's queue, and the host's calls on its windows.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "gtk_window.hpp"

namespace tovrin::webhost {
namespace {

struct WakeSource {
  GSource base;
  GtkBackend::Impl* impl;
};

gboolean wake_prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return reinterpret_cast<WakeSource*>(source)->impl->wake_flag.load();
}

gboolean wake_check(GSource* source) {
  return reinterpret_cast<WakeSource*>(source)->impl->wake_flag.load();
}

gboolean wake_dispatch(GSource* source, GSourceFunc, gpointer) {
  auto* impl = reinterpret_cast<WakeSource*>(source)->impl;
  impl->wake_flag.store(false);
  impl->host->drain();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs kWakeFuncs = {wake_prepare, wake_check, wake_dispatch, nullptr, nullptr, nullptr};

}  // namespace

GtkBackend::GtkBackend(GtkOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  if (const char* s = std::getenv("TOVRIN_SCREENSHOT"); s && *s) impl_->screenshot = s;
  if (const char* s = std::getenv("TOVRIN_EXIT_ON_RENDER")) {
    impl_->exit_on_render = std::string_view(s) == "1" || std::string_view(s) == "stdin";
    impl_->exit_after_stdin = std::string_view(s) == "stdin";
  }
  impl_->bridge = detail::bridge_script(impl_->token, kOrigin);
}

GtkBackend::~GtkBackend() = default;

std::string GtkBackend::origin() const {
  return kOrigin;
}

int GtkBackend::run(BackendHost& host) {
  auto& impl = *impl_;
  impl.host = &host;
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("cannot open a display\n", stderr);
    return 1;
  }
  // Before any web view or web context exists: the probe's throwaway EGL display is then no one
  // else's.
  const gint64 probe_start = g_get_monotonic_time();
  impl.compositing = probe_compositing();
  g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "compositing %s: %s (decided in %.2f ms)",
        impl.compositing.on ? "on" : "off", impl.compositing.reason.c_str(),
        static_cast<double>(g_get_monotonic_time() - probe_start) / 1000.0);

  auto folders = resolve_folders(host.context());
  if (!folders) {
    std::fprintf(stderr, "no folder for the web view's data: %s\n", folders.error().c_str());
    return 1;
  }
  impl.web_context = new_web_context(impl, *folders);

  impl.wake_source = g_source_new(&kWakeFuncs, sizeof(WakeSource));
  reinterpret_cast<WakeSource*>(impl.wake_source)->impl = &impl;
  g_source_attach(impl.wake_source, nullptr);

  for (const auto& config : host.context().windows) {
    auto win = std::make_unique<GtkWebViewWindow>(impl, config);
    auto* raw = win.get();
    impl.windows.emplace(config.label, std::move(win));
    raw->create();
  }
  host.windows_created();
  if (!impl.windows.empty() && !impl.quit_requested) {
    impl.in_loop = true;
    gtk_main();
  }
  impl.in_loop = false;

  if (impl.stdin_watch) g_source_remove(impl.stdin_watch);
  impl.stdin_watch = 0;
  g_source_destroy(impl.wake_source);
  g_source_unref(impl.wake_source);
  impl.wake_source = nullptr;
  while (!impl.windows.empty()) {
    auto* w = impl.windows.begin()->second->window();
    if (w) {
      gtk_widget_destroy(GTK_WIDGET(w));
    } else {
      impl.windows.erase(impl.windows.begin());
    }
  }
  impl.closed.clear();
  g_object_unref(impl.web_context);
  impl.web_context = nullptr;
  return impl.exit_code;
}

void GtkBackend::wake() {
  impl_->wake_flag.store(true);
  g_main_context_wakeup(nullptr);
}

BackendWindow* GtkBackend::window(std::string_view label) {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second.get();
}

void GtkBackend::deliver(std::string_view label, const PageDelivery& d) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return;
  it->second->queue_script(detail::delivery_script(d));
}

void GtkBackend::flush() {
  for (auto& [label, win] : impl_->windows) win->flush();
}

void GtkBackend::quit(int code) {
  impl_->quit(code);
}

GtkWindow* GtkBackend::native_window(std::string_view label) {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second->window();
}

WebKitWebView* GtkBackend::web_view(std::string_view label) {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second->view();
}

void GtkBackend::run_script(std::string_view label, const std::string& script) {
  if (auto* v = web_view(label)) {
    webkit_web_view_evaluate_javascript(v, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace tovrin::webhost
