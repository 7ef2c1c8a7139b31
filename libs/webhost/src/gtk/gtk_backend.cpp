/*
 * GTK and WebKitGTK backend for the host. run() initialises GTK, decides compositing once, and
 * builds one web context whose data folders come from resolve_folders and whose custom scheme is
 * answered by serve. It then creates a GtkWin per configured window and runs gtk_main until the
 * last window is destroyed or quit is called. Each GtkWin holds a GtkWindow with a WebKitWebView
 * into which the bridge script is injected. Page messages pass through classify_bridge_message to
 * host->page_message, while deliver queues the host's replies per window and flush evaluates them.
 * Other threads only call wake(), whose flag a custom GSource turns into host->drain() on the
 * loop.
 */
#include <tovrin/webhost/gtk.hpp>

#include <fmt/format.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include <tovrin/webhost/assets.hpp>
#include <tovrin/webhost/folders.hpp>
#include <tovrin/webhost/permissions.hpp>

#include "../bridge.hpp"
#include "compositing.hpp"

namespace tovrin::webhost {
namespace {

// The scheme registered in run(); serve answers its requests only when their origin equals
// kOrigin.
constexpr const char* kScheme = "tovrin";
constexpr std::string_view kOrigin = kSchemeOrigin;
// The script message handler name; the signal detail "script-message-received::tovrin" in create()
// must name the same handler or no message arrives.
constexpr const char* kHandler = "tovrin";
constexpr const char* kLogDomain = "tovrin";  // G_MESSAGES_DEBUG=tovrin shows the debug lines
// edge_at treats this band as resize handles: on a view 800 wide, x < 6 is the west edge and x >=
// 794 the east.
constexpr int kResizeBorder = 6;  // logical pixels along the edges of a frameless window

}  // namespace

class GtkWin;

// State shared by the backend and all its windows; apart from wake_flag it is used from run() and
// from GTK and WebKit callbacks.
struct GtkBackend::Impl {
  GtkOptions options;
  BackendHost* host = nullptr;
  // The same token is built into the bridge script by the constructor and checked by
  // classify_bridge_message for every message.
  std::string token = detail::random_token();
  std::string bridge;
  WebKitWebContext* web_context = nullptr;
  CompositingChoice compositing;
  // std::less<> lets window(), deliver and the other lookups find a label given as a string_view
  // without building a std::string.
  std::map<std::string, std::unique_ptr<GtkWin>, std::less<>> windows;
  // Windows destroyed while the loop runs, kept alive until run() clears them after the loop.
  std::vector<std::unique_ptr<GtkWin>> closed;
  // The value run() returns; the last window closing quits with it, so a code set by an earlier
  // quit survives.
  int exit_code = 0;
  bool in_loop = false;
  // Set by any quit, so a quit that comes before the loop (from windows_created, say) stops run()
  // from entering gtk_main.
  bool quit_requested = false;
  // Path from TOVRIN_SCREENSHOT; when non-empty, the main window's first render leads to a PNG at
  // this path and then to exit.
  std::string screenshot;
  bool exit_on_render = false;
  bool exit_after_stdin = false;  // once rendered, exit only when standard input ends
  // GLib source id of the standard-input watch, 0 when there is none; run() removes it after the
  // loop.
  guint stdin_watch = 0;
  // Makes the screenshot and exit-on-render steps run once, for the first render report of the
  // "main" window.
  bool render_handled = false;

  // wake() sets the flag from any thread and wakes the main context; one source of the loop,
  // alive while run() is, answers with a drain. No lock is shared with other threads.
  std::atomic<bool> wake_flag{false};
  GSource* wake_source = nullptr;

  // Stores the code and leaves gtk_main only while it runs; in_loop is cleared first, so a second
  // quit cannot call gtk_main_quit again.
  void quit(int code) {
    exit_code = code;
    quit_requested = true;
    if (in_loop) {
      in_loop = false;
      gtk_main_quit();
    }
  }
  void rendered(GtkWin& win);
};

// One configured window. create() builds its widgets; when GTK destroys the window, on_destroy
// sets window_ and view_ to null, and the commands check window_ first, so a call after closing
// does nothing.
class GtkWin final : public BackendWindow {
 public:
  GtkWin(GtkBackend::Impl& impl, const WindowConfig& config) : impl_(impl), config_(config) {}

  void minimize() override {
    if (window_) gtk_window_iconify(window_);
  }
  void unminimize() override {
    if (!window_) return;
    gtk_window_deiconify(window_);
    gtk_window_present(window_);
  }
  void maximize() override {
    if (window_) gtk_window_maximize(window_);
  }
  void unmaximize() override {
    if (window_) gtk_window_unmaximize(window_);
  }
  void close() override {
    if (window_) gtk_window_close(window_);
  }
  void set_focus() override {
    if (!window_) return;
    gtk_window_present(window_);
    if (view_) gtk_widget_grab_focus(GTK_WIDGET(view_));
  }
  void start_dragging() override {
    // Moves the window with the last button press recorded by on_button_press, using its button,
    // root position and time; before any press it does nothing.
    if (!window_ || !press_.valid) return;
    gtk_window_begin_move_drag(window_, static_cast<gint>(press_.button), press_.x_root,
                               press_.y_root, press_.time);
  }
  // These are cached from window-state and configure events rather than asked of GTK.
  bool is_minimized() const override { return minimized_; }
  bool is_maximized() const override { return maximized_; }
  int width() const override { return width_; }
  int height() const override { return height_; }

  void create();
  // Scripts are only collected here; flush evaluates the whole batch in one call and empties it,
  // and does nothing while the queue is empty or the view is gone.
  void queue_script(std::string script) { script_ += script; }
  void flush() {
    if (script_.empty() || !view_) return;
    webkit_web_view_evaluate_javascript(view_, script_.data(), static_cast<gssize>(script_.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    script_.clear();
  }

  const WindowConfig& config_ref() const { return config_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* d,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer self);
  static void on_zoom(GObject*, GParamSpec*, gpointer self);

  bool edge_at(double x, double y, GdkWindowEdge& edge) const;

  GtkBackend::Impl& impl_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string script_;
  bool minimized_ = false;
  bool maximized_ = false;
  int width_ = 0;
  int height_ = 0;
  // Whether on_motion has set a resize cursor, so the cursor is reset once when the pointer leaves
  // the border.
  bool edge_cursor_ = false;
  // The last button press on the view, for start_dragging.
  struct Press {
    bool valid = false;
    guint button = 0;
    gint x_root = 0;
    gint y_root = 0;
    guint32 time = 0;
  } press_;
};

// Builds the content manager (bridge script and message handler) before the view, since the view
// takes it at construction, then the settings, the window, the signals, the first load and the
// window's visibility, in that order.
void GtkWin::create() {
  auto* ucm = webkit_user_content_manager_new();
  // The bridge script goes only into top-frame documents whose URL matches this pattern; the array
  // ends with nullptr as WebKit requires.
  const char* allow[] = {"tovrin://localhost/*", nullptr};
  auto* script =
      webkit_user_script_new(impl_.bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  // on_message receives this window as its data; the handler itself is registered under kHandler
  // just below.
  g_signal_connect(ucm, "script-message-received::tovrin", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler(ucm, kHandler);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_.web_context,
                                       "user-content-manager", ucm, nullptr));
  // The view holds the content manager through its construct property, so the reference from
  // creation is dropped here.
  g_object_unref(ucm);
  auto* settings = webkit_web_view_get_settings(view_);
#ifdef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  // Scripts cannot open windows by themselves; on_decide_policy also refuses every new-window
  // action.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // impl_.compositing is decided in run() before any view exists; off becomes the "never"
  // acceleration policy for every view.
  if (!impl_.compositing.on) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config_.title.c_str());
  // g_bytes_new copies the pixels, so the icon's vector need not outlive the pixbuf; each row is
  // width*4 bytes of 8-bit RGBA, the layout icon_from_png returns.
  if (const auto& icon = impl_.host->context().default_window_icon) {
    GBytes* pixels = g_bytes_new(icon->rgba.data(), icon->rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                  icon->height, icon->width * 4);
    g_bytes_unref(pixels);
    gtk_window_set_icon(window_, pixbuf);
    g_object_unref(pixbuf);
  }
  gtk_window_set_default_size(window_, config_.width, config_.height);
  // Size hints only when a minimum is configured; an unset minimum stays 0.
  if (config_.min_width > 0 || config_.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = config_.min_width;
    hints.min_height = config_.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  // A window without decorations gets its resize borders from edge_at and on_button_press instead.
  gtk_window_set_decorated(window_, config_.decorations);
  gtk_window_set_resizable(window_, config_.resizable);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Starts at the configured size, so on_configure reports a resize only when GTK's actual size
  // differs from it.
  width_ = config_.width;
  height_ = config_.height;

  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  // The view must receive pointer motion and presses for the resize borders and for
  // start_dragging.
  gtk_widget_add_events(GTK_WIDGET(view_), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "motion-notify-event", G_CALLBACK(on_motion), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // With zoom hotkeys off, on_zoom resets every change of zoom level to 1.0.
  if (!config_.zoom_hotkeys)
    g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(on_zoom), this);

  // Leading slashes are stripped, so "/index.html" and "index.html" both load kOrigin +
  // "/index.html".
  std::string url = config_.url;
  while (url.starts_with('/')) url.erase(0, 1);
  webkit_web_view_load_uri(view_, fmt::format("{}/{}", kOrigin, url).c_str());
  // Three cases: visible and minimized, visible, and hidden.
  if (config_.visible && config_.minimized) {
    // Iconified before it is ever mapped, and without the keyboard.
    gtk_window_set_focus_on_map(window_, FALSE);
    gtk_window_iconify(window_);
    gtk_widget_show_all(GTK_WIDGET(window_));
  } else if (config_.visible) {
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
  } else {
    // Hidden: the window is not shown, but its view is marked visible, so a later show of the
    // window alone displays it.
    gtk_widget_show(GTK_WIDGET(view_));
  }
}

// Runs when GTK destroys the window: the nulled pointers turn later commands into no-ops,
// ownership moves to impl.closed, and the last window leaving ends the loop. A label no longer in
// the map is left alone.
void GtkWin::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  w->window_ = nullptr;
  w->view_ = nullptr;
  auto& impl = w->impl_;
  auto it = impl.windows.find(w->config_.label);
  if (it == impl.windows.end()) return;
  // Kept until the loop ends: this handler runs inside the window's own calls.
  impl.closed.push_back(std::move(it->second));
  impl.windows.erase(it);
  // The current exit_code is reused, so a code set earlier by quit is kept.
  if (impl.windows.empty()) impl.quit(impl.exit_code);
}

// Reads the size from gtk_window_get_size and tells the host only when it changed; FALSE lets GTK
// handle the event too.
gboolean GtkWin::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  int width = 0, height = 0;
  gtk_window_get_size(w->window_, &width, &height);
  if (width != w->width_ || height != w->height_) {
    w->width_ = width;
    w->height_ = height;
    w->impl_.host->window_resized(w->config_.label, width, height);
  }
  return FALSE;
}

// Both flags follow the new state bits; FALSE lets GTK go on handling the event.
gboolean GtkWin::on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  w->minimized_ = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  w->maximized_ = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

// Only a frameless, resizable, unmaximized window has resize borders. Corners are tested before
// sides: on an 800x600 view, (3, 2) is north-west, (3, 300) west and (400, 597) south.
bool GtkWin::edge_at(double x, double y, GdkWindowEdge& edge) const {
  if (config_.decorations || !config_.resizable || maximized_) return false;
  const int w = gtk_widget_get_allocated_width(GTK_WIDGET(view_));
  const int h = gtk_widget_get_allocated_height(GTK_WIDGET(view_));
  const bool left = x < kResizeBorder, right = x >= w - kResizeBorder;
  const bool top = y < kResizeBorder, bottom = y >= h - kResizeBorder;
  if (top && left)
    edge = GDK_WINDOW_EDGE_NORTH_WEST;
  else if (top && right)
    edge = GDK_WINDOW_EDGE_NORTH_EAST;
  else if (bottom && left)
    edge = GDK_WINDOW_EDGE_SOUTH_WEST;
  else if (bottom && right)
    edge = GDK_WINDOW_EDGE_SOUTH_EAST;
  else if (top)
    edge = GDK_WINDOW_EDGE_NORTH;
  else if (bottom)
    edge = GDK_WINDOW_EDGE_SOUTH;
  else if (left)
    edge = GDK_WINDOW_EDGE_WEST;
  else if (right)
    edge = GDK_WINDOW_EDGE_EAST;
  else
    return false;
  return true;
}

// Every press on the view, of any button, is recorded as the one start_dragging moves with. Only a
// single left press on a border starts a resize, and that press is consumed so the page never sees
// it.
gboolean GtkWin::on_button_press(GtkWidget*, GdkEventButton* e, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  // The press a later start_dragging call moves the window with.
  w->press_ = {true, e->button, static_cast<gint>(e->x_root), static_cast<gint>(e->y_root),
               e->time};
  GdkWindowEdge edge;
  if (e->type == GDK_BUTTON_PRESS && e->button == 1 && w->edge_at(e->x, e->y, edge)) {
    gtk_window_begin_resize_drag(w->window_, edge, static_cast<gint>(e->button),
                                 static_cast<gint>(e->x_root), static_cast<gint>(e->y_root),
                                 e->time);
    return TRUE;
  }
  return FALSE;
}

gboolean GtkWin::on_motion(GtkWidget* widget, GdkEventMotion* e, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  GdkWindowEdge edge;
  if (w->edge_at(e->x, e->y, edge)) {
    // Indexed by the GdkWindowEdge value, so the names must stay in that enum's order.
    static constexpr const char* kCursor[] = {"nw-resize", "n-resize",  "ne-resize", "w-resize",
                                              "e-resize",  "sw-resize", "s-resize",  "se-resize"};
    GdkWindow* gw = gtk_widget_get_window(widget);
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gw), kCursor[edge]);
    gdk_window_set_cursor(gw, cursor);
    // gdk_cursor_new_from_name returns null when the display has no cursor of that name.
    if (cursor) g_object_unref(cursor);
    w->edge_cursor_ = true;
    return TRUE;  // the page does not see the pointer on the resize border
  }
  if (w->edge_cursor_) {
    gdk_window_set_cursor(gtk_widget_get_window(widget), nullptr);
    w->edge_cursor_ = false;
  }
  return FALSE;
}

// Decides navigations and new-window requests; other decision types go to WebKit's default by
// returning FALSE.
gboolean GtkWin::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* d,
                                  WebKitPolicyDecisionType type, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view url = uri ? uri : "";
  // Only a navigation inside the same window that navigation_allowed accepts is used; a new-window
  // request is refused even for an allowed URL.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      detail::navigation_allowed(url, kOrigin)) {
    webkit_policy_decision_use(d);
    return TRUE;
  }
  // Never another origin in the window, nor a second window. What the user asked for (a link,
  // a form, a new window) goes to the external opener instead; loads that script or sub-frames
  // start by themselves are only refused.
  webkit_policy_decision_ignore(d);
  // The options callback hears of every refusal.
  if (w->impl_.options.on_refused_navigation) {
    w->impl_.options.on_refused_navigation(w->config_.label, url);
  }
  const auto nav = webkit_navigation_action_get_navigation_type(action);
  // The host is told only of refusals the user caused (a new window, a link click, a form
  // submission or a user gesture) that lead to another origin.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      nav == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || nav == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
      webkit_navigation_action_is_user_gesture(action)) {
    if (origin_of(url) != kOrigin) w->impl_.host->navigation_refused(w->config_.label, url);
  }
  return TRUE;
}

// Only string messages are read. A message that classify_bridge_message drops is ignored, a render
// report goes to rendered, and a call goes to the host with this window's label.
void GtkWin::on_message(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  // view_ is null once the window has been destroyed.
  if (!w->view_) return;
  JSCValue* value = webkit_javascript_result_get_js_value(r);
  if (!jsc_value_is_string(value)) return;
  gchar* raw = jsc_value_to_string(value);
  const std::string text = raw ? raw : "";
  g_free(raw);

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
  // The origin comes from the view's current URI when the message arrives, not from the message
  // itself.
  const Sender sender{w->config_.label, true, origin_of(uri ? uri : "")};
  w->impl_.host->page_message(sender, text);
}

// Resets any zoom change to 1.0; the != test stops the reset's own notification from setting it
// again.
void GtkWin::on_zoom(GObject*, GParamSpec*, gpointer self) {
  auto* w = static_cast<GtkWin*>(self);
  if (w->view_ && webkit_web_view_get_zoom_level(w->view_) != 1.0) {
    webkit_web_view_set_zoom_level(w->view_, 1.0);
  }
}

namespace {

// Answers a request on the custom scheme: other origins fail with "unknown host", the
// percent-decoded path goes to serve_asset, and its body and content type become a 200 response.
void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* impl = static_cast<GtkBackend::Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (origin_of(uri ? uri : "") != kOrigin) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // g_uri_unescape_string returns null on a malformed escape, and then the raw path is used;
  // "/a%20b.css" becomes "/a b.css".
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
  // The body moves to the heap so its bytes stay valid as long as the GBytes does; the free
  // function deletes it when the last reference goes.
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
  // The response, stream and bytes each hold the references they need, so the local ones are
  // dropped.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Writes the snapshot as a PNG to impl->screenshot and quits with 0, or with 1 when there is no
// image or the file cannot be written.
void snapshot_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* impl = static_cast<GtkBackend::Impl*>(data);
  GError* error = nullptr;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  int code = 0;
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

// Called when the settle script ends; its result and any error are discarded, then the visible
// region is captured and handed to snapshot_done.
void settled_for_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  // A failed wait (a page without scripts) still gets its screenshot.
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(source), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, snapshot_done, data);
}

// GSource must be the first member, so the pointer from g_source_new, given sizeof(WakeSource),
// can be cast to WakeSource.
struct WakeSource {
  GSource base;
  GtkBackend::Impl* impl;
};

// No timeout of its own (-1): the source is ready only when wake() has set the flag, and wake()'s
// g_main_context_wakeup makes the loop prepare and check it again.
gboolean wake_prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return reinterpret_cast<WakeSource*>(source)->impl->wake_flag.load();
}

gboolean wake_check(GSource* source) {
  return reinterpret_cast<WakeSource*>(source)->impl->wake_flag.load();
}

// The flag is cleared before drain, so a wake that comes during drain sets it again and brings
// another dispatch.
gboolean wake_dispatch(GSource* source, GSourceFunc, gpointer) {
  auto* impl = reinterpret_cast<WakeSource*>(source)->impl;
  impl->wake_flag.store(false);
  impl->host->drain();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs kWakeFuncs = {wake_prepare, wake_check, wake_dispatch, nullptr, nullptr, nullptr};

}  // namespace

// on_rendered hears of every window; the screenshot or exit step runs only for "main" and only
// once, and a screenshot path takes precedence over exit-on-render.
void GtkBackend::Impl::rendered(GtkWin& win) {
  if (options.on_rendered) options.on_rendered(win.config_ref().label);
  if (win.config_ref().label != "main" || render_handled) return;
  if (!screenshot.empty()) {
    render_handled = true;
    webkit_web_view_call_async_javascript_function(win.view(), kSettleScript, -1, nullptr, nullptr,
                                                   nullptr, nullptr, settled_for_snapshot, this);
  } else if (exit_on_render) {
    render_handled = true;
    std::fputs("rendered\n", stdout);
    std::fflush(stdout);
    if (!exit_after_stdin) {
      quit(0);
      return;
    }
    // Reads and discards standard input; when read returns 0 or less, at end of input or on an
    // error, the watch removes itself and the backend quits with 0.
    stdin_watch = g_unix_fd_add(
        STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition, gpointer self) -> gboolean {
          char buffer[256];
          if (read(fd, buffer, sizeof buffer) > 0) return G_SOURCE_CONTINUE;
          auto* impl = static_cast<Impl*>(self);
          impl->stdin_watch = 0;
          impl->quit(0);
          return G_SOURCE_REMOVE;
        },
        this);
  }
}

// TOVRIN_EXIT_ON_RENDER "1" exits after the first render and "stdin" waits for standard input to
// end too; any other value does neither.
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
  return std::string(kOrigin);
}

// Returns 1 without a display or without data folders; otherwise it runs the loop and returns the
// exit code set by quit.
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
  // The web view's data and cache go into the resolved folders; the one web context is shared by
  // every window.
  auto* data = webkit_website_data_manager_new("base-data-directory", folders->webview_data.c_str(),
                                               "base-cache-directory",
                                               folders->webview_cache.c_str(), nullptr);
  impl.web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(impl.web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(impl.web_context, kScheme, serve, &impl, nullptr);
  auto* security = webkit_web_context_get_security_manager(impl.web_context);
  // Treated as secure and CORS-enabled so pages on the scheme can use secure-only APIs and fetch
  // from it.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  // The wake source is on the default main context, the one gtk_main runs and wake() wakes.
  impl.wake_source = g_source_new(&kWakeFuncs, sizeof(WakeSource));
  reinterpret_cast<WakeSource*>(impl.wake_source)->impl = &impl;
  g_source_attach(impl.wake_source, nullptr);

  for (const auto& config : host.context().windows) {
    auto win = std::make_unique<GtkWin>(impl, config);
    auto* raw = win.get();
    // Into the map before create(), so a lookup by label already finds the window while it is
    // being created.
    impl.windows.emplace(config.label, std::move(win));
    raw->create();
  }
  // If the host quits here, quit_requested keeps the loop from starting.
  host.windows_created();
  if (!impl.windows.empty() && !impl.quit_requested) {
    impl.in_loop = true;
    gtk_main();
  }
  impl.in_loop = false;

  // Tear-down order: the watch and the wake source first, so nothing reaches the host again, then
  // the windows, then the web context they use.
  if (impl.stdin_watch) g_source_remove(impl.stdin_watch);
  impl.stdin_watch = 0;
  g_source_destroy(impl.wake_source);
  g_source_unref(impl.wake_source);
  impl.wake_source = nullptr;
  // Destroying a window runs on_destroy, which moves its entry to closed and erases it; an entry
  // whose window is already gone is erased directly, so each pass removes one.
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

// Safe to call from any thread; only the atomic flag and a wake-up of the default main context are
// touched.
void GtkBackend::wake() {
  impl_->wake_flag.store(true);
  g_main_context_wakeup(nullptr);
}

BackendWindow* GtkBackend::window(std::string_view label) {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second.get();
}

// An unknown label drops the delivery; otherwise the script waits in the window's queue until
// flush.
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

// Decodes a PNG with GdkPixbuf into an Icon of tightly packed 8-bit RGBA rows; a failure's text is
// the GError's message when there is one.
std::expected<Icon, std::string> icon_from_png(std::string_view png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return std::unexpected(std::string("no PNG loader"));
  GError* error = nullptr;
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                            png.size(), &error);
  // close gets &error only after a successful write, so an error already set is not passed in
  // again.
  const bool closed = gdk_pixbuf_loader_close(loader, read ? &error : nullptr);
  if (!read || !closed) {
    std::string text = error ? error->message : "cannot read the PNG image";
    if (error) g_error_free(error);
    g_object_unref(loader);
    return std::unexpected(text);
  }
  // A copy of the loader's image, with an alpha channel where it had none.
  GdkPixbuf* loaded = gdk_pixbuf_loader_get_pixbuf(loader);
  // gdk_pixbuf_add_alpha returns a new pixbuf with four channels, so each pixel below is four
  // bytes.
  GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0) : nullptr;
  g_object_unref(loader);
  if (!pixbuf) return std::unexpected(std::string("cannot read the PNG image"));
  Icon icon{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < icon.height; ++y) {
    const guchar* row = rows + static_cast<std::ptrdiff_t>(y) * stride;
    // Copies width*4 bytes per row and skips any row padding: a 3-pixel row copies 12 bytes even
    // when the stride is 16.
    icon.rgba.insert(icon.rgba.end(), row, row + static_cast<std::ptrdiff_t>(icon.width) * 4);
  }
  g_object_unref(pixbuf);
  return icon;
}

// Runs the script at once, unlike deliver, which waits for flush; an unknown label does nothing.
void GtkBackend::run_script(std::string_view label, const std::string& script) {
  if (auto* v = web_view(label)) {
    webkit_web_view_evaluate_javascript(v, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

// Returns false without showing anything in test modes or without a display; otherwise it blocks
// until the modal dialog is closed.
bool show_error_dialog(std::string_view title, std::string_view text) {
  // Start-up benchmarks and tests must not wait for a click.
  if (std::getenv("TOVRIN_EXIT_ON_RENDER") || std::getenv("TOVRIN_SCREENSHOT")) return false;
  if (!gtk_init_check(nullptr, nullptr)) return false;
  const std::string heading(title);
  const std::string body(text);
  auto* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                        GTK_BUTTONS_CLOSE, "%s", heading.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", body.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), heading.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return true;
}

}  // namespace tovrin::webhost
