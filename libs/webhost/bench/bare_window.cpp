// The floor the app's start-up is measured against: a plain GTK window with a plain WebKitGTK web
// view showing a one-line page, the app's window size and nothing of our host. Says "rendered" on
// standard output once the page has loaded, its fonts are ready and two frames are drawn (as the
// host's bridge does), then exits when standard input ends.
//
// TOVRIN_COMPOSITING=off turns WebKit's compositing off (hardware acceleration policy "never"), as
// the host does; anything else keeps WebKit's default.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* kPage = "<!doctype html><html><body><p>Tovrin</p></body></html>";

constexpr const char* kRenderedScript = R"JS(
  window.addEventListener('load', () => {
    const fonts = document.fonts ? document.fonts.ready : Promise.resolve();
    fonts.then(() => requestAnimationFrame(() => requestAnimationFrame(
        () => window.webkit.messageHandlers.bare.postMessage('rendered'))));
  });
)JS";

gboolean stdin_readable(gint fd, GIOCondition, gpointer) {
  char buffer[256];
  if (read(fd, buffer, sizeof buffer) > 0) return G_SOURCE_CONTINUE;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

void rendered(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fputs("rendered\n", stdout);
  std::fflush(stdout);
  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                stdin_readable, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("cannot open a display\n", stderr);
    return 1;
  }
  auto* content = webkit_user_content_manager_new();
  auto* script =
      webkit_user_script_new(kRenderedScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-received::bare", G_CALLBACK(rendered), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bare");

  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  g_object_unref(content);
  const char* compositing = std::getenv("TOVRIN_COMPOSITING");
  if (compositing && std::string_view(compositing) == "off") {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window, 1120, 720);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(view, kPage, "about:blank");
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_main();
  return 0;
}
