// The native window: its size, frame and icon, its state as the window manager reports it, the
// resize border of a frameless window and moving it from the page; icons from PNG data and the
// error dialog shown when the app cannot start.

#include <cstddef>
#include <cstdlib>

#include "gtk_window.hpp"

namespace tovrin::webhost {
namespace {

// Logical pixels from each edge: in a view 800 wide, x from 0 to 5 is the left border and x from
// 794 to 799 the right one, since edge_at tests x < 6 and x >= 800 - 6.
constexpr int kResizeBorder = 6;  // logical pixels along the edges of a frameless window

}  // namespace

void GtkWebViewWindow::minimize() {
  // Each window call here does nothing once on_destroy has cleared window_.
  if (window_) gtk_window_iconify(window_);
}

void GtkWebViewWindow::unminimize() {
  if (!window_) return;
  gtk_window_deiconify(window_);
  // Present after deiconify also raises the window and asks for the focus.
  gtk_window_present(window_);
}

void GtkWebViewWindow::maximize() {
  if (window_) gtk_window_maximize(window_);
}

void GtkWebViewWindow::unmaximize() {
  if (window_) gtk_window_unmaximize(window_);
}

void GtkWebViewWindow::close() {
  if (window_) gtk_window_close(window_);
}

void GtkWebViewWindow::set_focus() {
  if (!window_) return;
  gtk_window_present(window_);
  // The view then holds the keyboard focus inside the window, so key presses reach the page.
  if (view_) gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void GtkWebViewWindow::start_dragging() {
  // Uses the last press the view saw (see on_button_press), passing its button, root position and
  // time; before any press there is nothing to move with.
  if (!window_ || !press_.valid) return;
  gtk_window_begin_move_drag(window_, static_cast<gint>(press_.button), press_.x_root,
                             press_.y_root, press_.time);
}

void GtkWebViewWindow::create() {
  // The view comes first: create_window puts view_ into the window and connects its pointer
  // signals, and load needs it too; show comes only after the load has begun.
  create_view();
  create_window();
  load();
  show();
}

void GtkWebViewWindow::create_window() {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config_.title.c_str());
  if (const auto& icon = impl_.host->context().default_window_icon) {
    // Tightly packed RGBA, 8 bits per channel, so a row is width * 4 bytes: a 32-pixel-wide icon
    // has 128-byte rows. g_bytes_new copies the pixels and the pixbuf keeps its own reference, so
    // both local references can go.
    GBytes* pixels = g_bytes_new(icon->rgba.data(), icon->rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                  icon->height, icon->width * 4);
    g_bytes_unref(pixels);
    gtk_window_set_icon(window_, pixbuf);
    g_object_unref(pixbuf);
  }
  gtk_window_set_default_size(window_, config_.width, config_.height);
  // A minimum is set only when one of the two is positive; the other one then stays 0.
  if (config_.min_width > 0 || config_.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = config_.min_width;
    hints.min_height = config_.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window_, config_.decorations);
  gtk_window_set_resizable(window_, config_.resizable);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Starts at the requested size, so on_configure reports only a size that differs from it.
  width_ = config_.width;
  height_ = config_.height;

  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  // The view must receive motion and press events for the resize border and for start_dragging.
  gtk_widget_add_events(GTK_WIDGET(view_), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "motion-notify-event", G_CALLBACK(on_motion), this);
}

void GtkWebViewWindow::show() {
  if (config_.visible && config_.minimized) {
    // Iconified before it is ever mapped, and without the keyboard.
    gtk_window_set_focus_on_map(window_, FALSE);
    gtk_window_iconify(window_);
    gtk_widget_show_all(GTK_WIDGET(window_));
  } else if (config_.visible) {
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
  } else {
    // A hidden window is not shown; only the view is marked visible, so a later show of the window
    // shows the page with it.
    gtk_widget_show(GTK_WIDGET(view_));
  }
}

void GtkWebViewWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkWebViewWindow*>(self);
  // Cleared so that later calls on this object (minimize, flush, a message from the page) find no
  // window or view and do nothing.
  w->window_ = nullptr;
  w->view_ = nullptr;
  auto& impl = w->impl_;
  auto it = impl.windows.find(w->config_.label);
  if (it == impl.windows.end()) return;
  // Kept until the loop ends: this handler runs inside the window's own calls.
  impl.closed.push_back(std::move(it->second));
  impl.windows.erase(it);
  // The last window closing ends the loop with whatever exit code was set before.
  if (impl.windows.empty()) impl.quit(impl.exit_code);
}

gboolean GtkWebViewWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* w = static_cast<GtkWebViewWindow*>(self);
  int width = 0, height = 0;
  // The window's own size, not the event's; the host hears only real changes, so a move that keeps
  // the size sends nothing. FALSE lets GTK's own handling go on.
  gtk_window_get_size(w->window_, &width, &height);
  if (width != w->width_ || height != w->height_) {
    w->width_ = width;
    w->height_ = height;
    w->impl_.host->window_resized(w->config_.label, width, height);
  }
  return FALSE;
}

gboolean GtkWebViewWindow::on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer self) {
  auto* w = static_cast<GtkWebViewWindow*>(self);
  // Both flags follow each report of the window manager, so is_minimized and is_maximized give the
  // last reported state, not the last request.
  w->minimized_ = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  w->maximized_ = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

bool GtkWebViewWindow::edge_at(double x, double y, GdkWindowEdge& edge) const {
  // No border with the system frame, in a fixed-size window or while maximized. In an 800 by 600
  // view, (797, 2) is right (797 >= 794) and top (2 < 6); corners are tested before sides, so
  // NORTH_EAST is chosen.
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

gboolean GtkWebViewWindow::on_button_press(GtkWidget*, GdkEventButton* e, gpointer self) {
  auto* w = static_cast<GtkWebViewWindow*>(self);
  // The press a later start_dragging call moves the window with.
  w->press_ = {true, e->button, static_cast<gint>(e->x_root), static_cast<gint>(e->y_root),
               e->time};
  GdkWindowEdge edge;
  // Every press is stored, double clicks included; only a single press of button 1 on the border
  // starts a resize, and TRUE keeps that press from the page.
  if (e->type == GDK_BUTTON_PRESS && e->button == 1 && w->edge_at(e->x, e->y, edge)) {
    gtk_window_begin_resize_drag(w->window_, edge, static_cast<gint>(e->button),
                                 static_cast<gint>(e->x_root), static_cast<gint>(e->y_root),
                                 e->time);
    return TRUE;
  }
  return FALSE;
}

gboolean GtkWebViewWindow::on_motion(GtkWidget* widget, GdkEventMotion* e, gpointer self) {
  auto* w = static_cast<GtkWebViewWindow*>(self);
  GdkWindowEdge edge;
  if (w->edge_at(e->x, e->y, edge)) {
    // The names follow the order of GdkWindowEdge, NORTH_WEST at 0 to SOUTH_EAST at 7, so the edge
    // indexes the table directly.
    static constexpr const char* kCursor[] = {"nw-resize", "n-resize",  "ne-resize", "w-resize",
                                              "e-resize",  "sw-resize", "s-resize",  "se-resize"};
    GdkWindow* gw = gtk_widget_get_window(widget);
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gw), kCursor[edge]);
    gdk_window_set_cursor(gw, cursor);
    if (cursor) g_object_unref(cursor);
    w->edge_cursor_ = true;
    return TRUE;  // the page does not see the pointer on the resize border
  }
  // The flag makes the cursor reset happen once, when the pointer leaves the border, not on every
  // motion.
  if (w->edge_cursor_) {
    gdk_window_set_cursor(gtk_widget_get_window(widget), nullptr);
    w->edge_cursor_ = false;
  }
  return FALSE;
}

std::expected<Icon, std::string> icon_from_png(std::string_view png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return std::unexpected(std::string("no PNG loader"));
  GError* error = nullptr;
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                            png.size(), &error);
  // Close gets the error slot only when write has left it empty, since a GError cannot be set
  // twice.
  const bool closed = gdk_pixbuf_loader_close(loader, read ? &error : nullptr);
  if (!read || !closed) {
    std::string text = error ? error->message : "cannot read the PNG image";
    if (error) g_error_free(error);
    g_object_unref(loader);
    return std::unexpected(text);
  }
  // A copy of the loader's image, with an alpha channel where it had none.
  GdkPixbuf* loaded = gdk_pixbuf_loader_get_pixbuf(loader);
  // add_alpha returns a new image in every case; with FALSE no colour is made transparent, so an
  // image without alpha comes out fully opaque.
  GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0) : nullptr;
  g_object_unref(loader);
  if (!pixbuf) return std::unexpected(std::string("cannot read the PNG image"));
  Icon icon{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
  // Rows are copied one by one because the stride can exceed width * 4; only the first width * 4
  // bytes of each are kept, so rgba holds exactly width * height * 4 bytes.
  for (int y = 0; y < icon.height; ++y) {
    const guchar* row = rows + static_cast<std::ptrdiff_t>(y) * stride;
    icon.rgba.insert(icon.rgba.end(), row, row + static_cast<std::ptrdiff_t>(icon.width) * 4);
  }
  g_object_unref(pixbuf);
  return icon;
}

bool show_error_dialog(std::string_view title, std::string_view text) {
  // Start-up benchmarks and tests must not wait for a click.
  if (std::getenv("TOVRIN_EXIT_ON_RENDER") || std::getenv("TOVRIN_SCREENSHOT")) return false;
  // No display, no dialog: false tells the caller nothing was shown.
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
