// The web view: its settings and the bridge script, the page served under our scheme, which
// navigations it may make, the page's messages, and the screenshot taken once the page has drawn.

#include <fmt/format.h>
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include <tovrin/webhost/assets.hpp>
#include <tovrin/webhost/permissions.hpp>

#include "gtk_window.hpp"

namespace tovrin::webhost {

void GtkWebViewWindow::create_view() {
  auto* ucm = webkit_user_content_manager_new();
  // The bridge script goes only into top frames whose page matches this pattern, at document
  // start, before any script of the page runs.
  const char* allow[] = {"tovrin://localhost/*", nullptr};
  auto* script =
      webkit_user_script_new(impl_.bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  // The signal's detail is the handler's name, so only messages sent to that handler reach
  // on_message; the signal is connected before the handler is registered.
  g_signal_connect(ucm, "script-message-received::tovrin", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler(ucm, kHandler);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_.web_context,
                                       "user-content-manager", ucm, nullptr));
  g_object_unref(ucm);
  auto* settings = webkit_web_view_get_settings(view_);
#ifdef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (!impl_.compositing.on) {
    // With compositing off, this view never uses hardware acceleration.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // Without zoom hotkeys, any change of the zoom level is undone at once by on_zoom.
  if (!config_.zoom_hotkeys)
    g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(on_zoom), this);
}

void GtkWebViewWindow::load() {
  std::string url = config_.url;
  while (url.starts_with('/')) url.erase(0, 1);
  webkit_web_view_load_uri(view_, fmt::format("{}/{}", kOrigin, url).c_str());
}

void GtkWebViewWindow::flush() {
  // All queued script runs as one evaluation whose result is ignored; with no view left the queue
  // is kept as it is.
  if (script_.empty() || !view_) return;
  webkit_web_view_evaluate_javascript(view_, script_.data(), static_cast<gssize>(script_.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  script_.clear();
}

gboolean GtkWebViewWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* d,
                                            WebKitPolicyDecisionType type, gpointer self) {
  auto* w = static_cast<GtkWebViewWindow*>(self);
  // Response decisions and any other type keep WebKit's default by returning FALSE.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view url = uri ? uri : "";
  // Only a navigation in the same window that navigation_allowed accepts goes ahead; a new-window
  // request is refused whatever its URL.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      detail::navigation_allowed(url, kOrigin)) {
    webkit_policy_decision_use(d);
    return TRUE;
  }
  // Never another origin in the window, nor a second window. What the user asked for (a link,
  // a form, a new window) goes to the external opener instead; loads that script or sub-frames
  // start by themselves are only refused.
  webkit_policy_decision_ignore(d);
  // The option, when set, hears every refused load, scripted ones included.
  if (w->impl_.options.on_refused_navigation) {
    w->impl_.options.on_refused_navigation(w->config_.label, url);
  }
  const auto nav = webkit_navigation_action_get_navigation_type(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      nav == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || nav == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
      webkit_navigation_action_is_user_gesture(action)) {
    // A refused address on our own origin, such as a new window for a page of the app, is not
    // passed to the host.
    if (origin_of(url) != kOrigin) w->impl_.host->navigation_refused(w->config_.label, url);
  }
  return TRUE;
}

void GtkWebViewWindow::on_message(WebKitUserContentManager*, WebKitJavascriptResult* r,
                                  gpointer self) {
  auto* w = static_cast<GtkWebViewWindow*>(self);
  // Messages that arrive after the window was destroyed are dropped.
  if (!w->view_) return;
  JSCValue* value = webkit_javascript_result_get_js_value(r);
  if (!jsc_value_is_string(value)) return;
  gchar* raw = jsc_value_to_string(value);
  const std::string text = raw ? raw : "";
  g_free(raw);

  // The text is checked against the backend's token; only a call goes on to the host, with the
  // origin of the page now loaded.
  switch (detail::classify_bridge_message(text, w->impl_.token)) {
    case detail::BridgeMessage::dropped:
      return;
    case detail::BridgeMessage::rendered:
      w->impl_.rendered(*w);
      return;
    case detail::BridgeMessage::call:
      break;
  }
  const char* uri = webkit_web_view_get_uri(w->view_);
  const Sender sender{w->config_.label, true, origin_of(uri ? uri : "")};
  w->impl_.host->page_message(sender, text);
}

void GtkWebViewWindow::on_zoom(GObject*, GParamSpec*, gpointer self) {
  auto* w = static_cast<GtkWebViewWindow*>(self);
  // Setting the level back notifies again; this check against 1.0 ends that second round.
  if (w->view_ && webkit_web_view_get_zoom_level(w->view_) != 1.0) {
    webkit_web_view_set_zoom_level(w->view_, 1.0);
  }
}

namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* impl = static_cast<GtkBackend::Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only our own origin is served; any other host fails as not found.
  if (origin_of(uri ? uri : "") != kOrigin) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // Percent-decoded, so "/a%20b.css" asks for "/a b.css"; when decoding fails the raw path is used
  // as it is, and a request without a path asks for "/".
  gchar* decoded = g_uri_unescape_string(raw_path ? raw_path : "/", nullptr);
  const std::string path = decoded ? decoded : (raw_path ? raw_path : "/");
  g_free(decoded);

  auto served = serve_asset(impl->host->context().assets, path);
  if (!served) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  // The body moves to the heap and the GBytes owns it without a copy; the lambda deletes it when
  // the last reference to the bytes goes, which can be after this function returns.
  auto* body = new std::string(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  auto* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  // The type as a header too, so the page's fetch() sees it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", served->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void snapshot_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* impl = static_cast<GtkBackend::Impl*>(data);
  GError* error = nullptr;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  int code = 0;
  // Either failure, of the snapshot or of writing the PNG, gives exit code 1; in every case the
  // backend quits here.
  if (!surface) {
    std::fprintf(stderr, "screenshot failed: %s\n", error ? error->message : "no image");
    if (error) g_error_free(error);
    code = 1;
  } else {
    if (cairo_surface_write_to_png(surface, impl->screenshot.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "screenshot failed: cannot write %s\n", impl->screenshot.c_str());
      code = 1;
    }
    cairo_surface_destroy(surface);
  }
  impl->quit(code);
}

// Waits until the page has been still for half a second (no finite animation running or waiting
// for its delay), then two more frames; 5 s at most. A page reports it has drawn before its first
// screen may be there (it can still be fetching its texts), so animations that start after this
// script does count too, and the screenshot shows the screen as it settles, not half faded in.
constexpr const char* kSettleScript = R"JS(
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const moving = () =>
    document.getAnimations().some((a) => {
      const end = a.effect ? a.effect.getComputedTiming().endTime : Infinity;
      return Number.isFinite(end) && (a.playState === 'running' || a.pending);
    });
  const deadline = performance.now() + 5000;
  let still = performance.now();
  while (performance.now() < deadline) {
    await frame();
    if (moving()) still = performance.now();
    else if (performance.now() - still >= 500) break;
  }
  await frame();
  await frame();
)JS";

void settled_for_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  // A failed wait (a page without scripts) still gets its screenshot.
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  // Only the part of the page in view is taken; snapshot_done gets the same impl pointer.
  webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(source), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, snapshot_done, data);
}

}  // namespace

WebKitWebContext* new_web_context(GtkBackend::Impl& impl, const Folders& folders) {
  // The pages' stored data and cache go under the two folders the caller gives.
  auto* data = webkit_website_data_manager_new("base-data-directory", folders.webview_data.c_str(),
                                               "base-cache-directory",
                                               folders.webview_cache.c_str(), nullptr);
  auto* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // serve gets &impl on every request, so impl must outlive the context; there is nothing to free,
  // hence the null.
  webkit_web_context_register_uri_scheme(context, kScheme, serve, &impl, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  // Pages on the scheme count as a secure context, and the scheme accepts cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  return context;
}

void GtkBackend::Impl::rendered(GtkWebViewWindow& win) {
  // Each window's render reaches on_rendered; the screenshot or exit is handled once, and only for
  // the window labelled "main".
  if (options.on_rendered) options.on_rendered(win.config_ref().label);
  if (win.config_ref().label != "main" || render_handled) return;
  // A screenshot path wins over exit_on_render: the page first settles (kSettleScript), then
  // snapshot_done takes the picture and ends the run.
  if (!screenshot.empty()) {
    render_handled = true;
    webkit_web_view_call_async_javascript_function(win.view(), kSettleScript, -1, nullptr, nullptr,
                                                   nullptr, nullptr, settled_for_snapshot, this);
  } else if (exit_on_render) {
    render_handled = true;
    std::fputs("rendered\n", stdout);
    std::fflush(stdout);
    // Without exit_after_stdin the backend quits with 0 at once, after "rendered" has been flushed
    // so a reader of standard output sees it first.
    if (!exit_after_stdin) {
      quit(0);
      return;
    }
    stdin_watch = g_unix_fd_add(
        STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition, gpointer self) -> gboolean {
          char buffer[256];
          // Input is read and thrown away while it lasts; end of input (read returns 0) or an
          // error clears the watch id, quits with 0 and removes the watch.
          if (read(fd, buffer, sizeof buffer) > 0) return G_SOURCE_CONTINUE;
          auto* impl = static_cast<Impl*>(self);
          impl->stdin_watch = 0;
          impl->quit(0);
          return G_SOURCE_REMOVE;
        },
        this);
  }
}

}  // namespace tovrin::webhost
