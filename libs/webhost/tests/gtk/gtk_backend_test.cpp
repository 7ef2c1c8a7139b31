// The GTK backend in a real window on the X display (Xvfb in CI), with a window manager so that
// minimize and maximize take effect.

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>

#include <tovrin/webhost/app.hpp>
#include <tovrin/webhost/gtk.hpp>
#include <tovrin/webhost/plugins.hpp>

#include "../test_context.hpp"
#include "tovrin/testing/test_env.hpp"
#include "webhost_test_page.hpp"
#include "window_manager.hpp"

namespace tovrin::webhost {
namespace {

using base::Json;
using test_support::TempDir;

// Registered during static initialization, so GoogleTest sets up the window manager before any
// test here and tears it down after the last one. The pointer is kept only so the call runs.
const auto* const kWindowManager =
    testing::AddGlobalTestEnvironment(new test_support::WindowManager);

// Each run gets its own temporary data_base, so webview data from one test never carries over into
// the next.
Context page_context(const std::filesystem::path& data) {
  Context c = test_context("com.tovrin.webhost-test");
  c.assets = embedded::webhost_test_page();
  c.data_base = data;
  return c;
}

// One application on the GTK backend showing the test page with a scenario. The page's reports
// go to on_report; other commands to `commands`. run() returns when the window closes.
struct PageRun {
  // Returned as the answer to the page's test_scenario command, which selects what the page does.
  std::string scenario;
  std::function<void(App&, const Json&)> on_report;
  // Consulted for any command other than test_scenario and report; returning false leaves the
  // command unhandled.
  std::function<bool(App&, Invocation&)> commands;
  // Called from the builder's setup hook; the tests here already reach the main window's native
  // widget from it.
  std::function<void(App&)> setup;
  std::vector<std::unique_ptr<Plugin>> plugins;
  GtkOptions options;
  std::optional<Icon> icon;
  // Non-owning pointer to the backend that the App owns. It is set by run() and used by callbacks
  // only while run() is executing.
  GtkBackend* backend = nullptr;

  // Options and plugins are moved out here, so a second call on the same PageRun would start
  // without them.
  int run() {
    TempDir data;
    Context context = page_context(data.path());
    context.default_window_icon = icon;
    // The raw pointer is taken before ownership passes to build(), so the callbacks can reach
    // native windows and web views.
    auto owned = std::make_unique<GtkBackend>(std::move(options));
    backend = owned.get();
    Builder builder;
    for (auto& p : plugins) builder.plugin(std::move(p));
    // Wrapped so that setup may be left empty.
    builder.setup([this](App& app) {
      if (setup) setup(app);
    });
    // test_scenario and report are answered here for every test. report is resolved before
    // on_report is called, and the callbacks often close the window.
    builder.invoke_handler([this](App& app, Invocation& call) {
      if (call.command == "test_scenario") {
        call.resolver.resolve(scenario);
        return true;
      }
      if (call.command == "report") {
        call.resolver.resolve(nullptr);
        if (on_report) on_report(app, call.args);
        return true;
      }
      return commands && commands(app, call);
    });
    // On failure the error is recorded and -1 is returned, which no test expects.
    auto app = builder.build(std::move(context), std::move(owned));
    if (!app) {
      ADD_FAILURE() << app.error();
      return -1;
    }
    // A hung page fails the test instead of the whole run.
    App handle = app->handle();
    // The timeout gets a pointer to the local handle, which lives until run() returns. The source
    // is removed afterwards unless it has already fired.
    const guint watchdog = g_timeout_add_seconds(
        60,
        [](gpointer h) {
          ADD_FAILURE() << "timed out";
          // Exit code 99 marks a timeout. run() checks for it because a fired source has already
          // removed itself by returning G_SOURCE_REMOVE.
          static_cast<App*>(h)->exit(99);
          return G_SOURCE_REMOVE;
        },
        &handle);
    const int code = app->run();
    if (code != 99) g_source_remove(watchdog);
    return code;
  }
};

// Closing the main window ends run() with code 0 in these tests; if there is no such window,
// nothing happens.
void close_main(App& app) {
  if (auto w = app.window("main")) w->close();
}

// Adapts GTK's configure-event to a std::function passed as user data; returning FALSE lets other
// handlers see the event too.
gboolean watch_configure(GtkWidget*, GdkEventConfigure* e, gpointer p) {
  (*static_cast<std::function<void(int, int)>*>(p))(e->width, e->height);
  return FALSE;
}

// Once the page reports, the test checks the window's size, decoration, title, icon and zoom, then
// asks it to shrink below its minimum size.
TEST(GtkHost, WindowOpensAtItsConfiguredSizeAndKeepsItsMinimum) {
  PageRun run{.scenario = "window"};
  // 2 x 1: opaque red, half-transparent blue.
  run.icon = Icon{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  // Declared outside on_report because the signal handler keeps a pointer to it for as long as the
  // window exists.
  std::function<void(int, int)> on_configure;
  bool shrunk = false;
  run.on_report = [&](App& app, const Json&) {
    GtkWindow* w = run.backend->native_window("main");
    ASSERT_NE(w, nullptr);
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
    // This is the configured size; the same width comes back from the App's inner_size below.
    EXPECT_EQ(gdk_window_get_width(gw), 1120);
    EXPECT_EQ(gdk_window_get_height(gw), 720);
    EXPECT_FALSE(gtk_window_get_decorated(w));
    EXPECT_TRUE(gtk_window_get_resizable(w));
    EXPECT_STREQ(gtk_window_get_title(w), "Tovrin");
    GdkPixbuf* icon = gtk_window_get_icon(w);
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(gdk_pixbuf_get_width(icon), 2);
    ASSERT_EQ(gdk_pixbuf_get_height(icon), 1);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(icon));
    const guchar* px = gdk_pixbuf_read_pixels(icon);
    // The pixbuf holds the icon's RGBA bytes unchanged, including the alpha of 128.
    EXPECT_EQ(std::vector<int>(px, px + 8), (std::vector<int>{255, 0, 0, 255, 0, 0, 255, 128}));
    EXPECT_EQ(app.window("main")->inner_size().width, 1120);
    // Page zoom stays off, whatever asks for it.
    webkit_web_view_set_zoom_level(run.backend->web_view("main"), 1.5);
    EXPECT_EQ(webkit_web_view_get_zoom_level(run.backend->web_view("main")), 1.0);

    // Asked to shrink below the minimum, the window stops at it.
    on_configure = [&, app](int width, int height) {
      // Configure events can repeat the original 1120 x 720, so only the first different size is
      // checked.
      if ((width == 1120 && height == 720) || shrunk) return;
      shrunk = true;
      // The result is 960 x 640 rather than the requested 400 x 300, because the window stops at
      // its minimum size.
      EXPECT_EQ(width, 960);
      EXPECT_EQ(height, 640);
      // app is captured by value, which makes it const inside the lambda, while close_main takes a
      // non-const reference.
      close_main(const_cast<App&>(app));
    };
    g_signal_connect(w, "configure-event", G_CALLBACK(watch_configure), &on_configure);
    // Issued after the handler is connected, so the resulting configure-event is observed.
    gtk_window_resize(w, 400, 300);
  };
  EXPECT_EQ(run.run(), 0);
  EXPECT_TRUE(shrunk);
}

// icon_from_png yields tightly packed RGBA, so 3 x 2 pixels give 3 * 2 * 4 = 24 bytes.
TEST(GtkHost, PngImagesBecomeWindowIconsWithAlpha) {
  // 3 x 2 without alpha: every pixel comes out opaque.
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
  // The fill value is 0xRRGGBBAA. The image has no alpha channel, so the 00 byte is dropped, and
  // the decoded icon reports alpha 255.
  gdk_pixbuf_fill(image, 0x10203000);
  gchar* png = nullptr;
  gsize size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(image, &png, &size, "png", nullptr, nullptr));
  g_object_unref(image);
  auto icon = icon_from_png(std::string_view(png, size));
  g_free(png);
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_EQ(icon->width, 3);
  EXPECT_EQ(icon->height, 2);
  ASSERT_EQ(icon->rgba.size(), 24u);
  for (std::size_t i = 0; i < 24; i += 4) {
    EXPECT_EQ(std::vector<int>(icon->rgba.begin() + i, icon->rgba.begin() + i + 4),
              (std::vector<int>{0x10, 0x20, 0x30, 255}));
  }
  // Input that does not decode, including empty input, yields an error rather than an icon.
  EXPECT_FALSE(icon_from_png("not a PNG"));
  EXPECT_FALSE(icon_from_png(""));
}

TEST(GtkHost, PageLoadsFromTheAppsOwnScheme) {
  PageRun run{.scenario = "load"};
  Json report;
  run.on_report = [&](App& app, const Json& r) {
    report = r;
    close_main(app);
  };
  EXPECT_EQ(run.run(), 0);
  // The page is served from the app's scheme with localhost as host and index.html as entry.
  EXPECT_EQ(report.value("href", ""), "tovrin://localhost/index.html");
  EXPECT_EQ(report.value("origin", ""), "tovrin://localhost");
  EXPECT_EQ(report.value("shell", false), true);
  EXPECT_EQ(report.value("background", ""), "rgb(109, 40, 217)");  // the style sheet loaded
  EXPECT_EQ(report.value("fontType", ""), "application/font-woff");
  EXPECT_EQ(report.value("fallbackIsEntry", false), true);
}

// Echo sends the arguments back as given, so non-ASCII text, embedded quotes and U+2028 must come
// through the JSON bridge in both directions.
TEST(GtkHost, CommandsRoundTripThroughTheBridge) {
  PageRun run{.scenario = "roundtrip"};
  run.commands = [](App&, Invocation& call) {
    if (call.command == "echo") {
      call.resolver.resolve(call.args);
    } else if (call.command == "fail") {
      call.resolver.reject("it failed");
    } else {
      return false;
    }
    return true;
  };
  Json report;
  run.on_report = [&](App& app, const Json& r) {
    report = r;
    close_main(app);
  };
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(report["echoed"], (Json{{"n", 41}, {"text", "Привіт \"quoted\" \u2028"}}));
  // An unhandled command and a plugin command with no grant both reach the page as rejections with
  // these texts.
  EXPECT_EQ(report["unknown"], "command no_such_command not found");
  EXPECT_EQ(report["refused"], "command plugin:window|set_title not allowed");
  EXPECT_EQ(report["failed"], "it failed");
}

// The job resolves from a spawned task after emitting 50 events; the page must record every event,
// in order, before the result.
TEST(GtkHost, EventsEmittedBeforeAResultArriveFirst) {
  constexpr int kEvents = 50;
  PageRun run{.scenario = "events"};
  run.commands = [](App& app, Invocation& call) {
    if (call.command != "job") return false;
    // The resolver is moved into the task because the handler returns at once; the invocation is
    // answered later from that task.
    app.spawn([app, r = std::move(call.resolver)]() mutable {
      for (int i = 0; i < kEvents; ++i) app.emit("progress", i);
      r.resolve("done");
    });
    return true;
  };
  Json seen;
  run.on_report = [&](App& app, const Json& r) {
    seen = r["seen"];
    close_main(app);
  };
  EXPECT_EQ(run.run(), 0);
  Json expected = Json::array();
  for (int i = 0; i < kEvents; ++i) expected.push_back(i);
  expected.push_back("result done");
  // Expected sequence: 0 through 49, then "result done".
  EXPECT_EQ(seen, expected);
}

// Same adapter as watch_configure, for window-state-event.
gboolean watch_state(GtkWidget*, GdkEventWindowState* e, gpointer p) {
  (*static_cast<std::function<void(GdkWindowState)>*>(p))(e->new_window_state);
  return FALSE;
}

TEST(GtkHost, MinimizeFromTheSetupHookIconifiesTheWindow) {
  PageRun run{.scenario = "idle"};
  std::function<void(GdkWindowState)> on_state;
  bool iconified = false;
  // The state handler is connected before minimize() is called, so the state change cannot be
  // missed.
  run.setup = [&](App& app) {
    on_state = [&, app](GdkWindowState s) {
      // State events can repeat, so only the first event carrying the iconified bit is handled.
      if (!(s & GDK_WINDOW_STATE_ICONIFIED) || iconified) return;
      iconified = true;
      EXPECT_TRUE(app.window("main")->is_minimized());
      // Minimized, not hidden.
      EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(run.backend->native_window("main"))));
      close_main(const_cast<App&>(app));
    };
    g_signal_connect(run.backend->native_window("main"), "window-state-event",
                     G_CALLBACK(watch_state), &on_state);
    app.window("main")->minimize();
  };
  EXPECT_EQ(run.run(), 0);
  EXPECT_TRUE(iconified);
}

// A double click (mousedown with detail 2) as the page would see it, on the element with that id.
std::string double_click(const char* id) {
  // Builds a script that dispatches a synthetic bubbling mousedown, with detail 2, on the element
  // with the given id.
  return std::string("document.getElementById('") + id +
         "').dispatchEvent(new MouseEvent('mousedown', {button: 0, detail: 2, bubbles: true}))";
}

// The first double click, on text inside the drag region, maximizes the window. The state handler
// then double-clicks the region itself to restore it, and closes the window once it is restored.
TEST(GtkHost, DoubleClickOnTheDragRegionMaximizesAndRestores) {
  PageRun run{.scenario = "window"};
  std::function<void(GdkWindowState)> on_state;
  std::vector<bool> maximized;
  run.on_report = [&](App& app, const Json&) {
    on_state = [&, app](GdkWindowState s) {
      const bool now = (s & GDK_WINDOW_STATE_MAXIMIZED) != 0;
      // Only changes of the maximized bit are recorded, so repeated events add no entries.
      if (!maximized.empty() && maximized.back() == now) return;
      maximized.push_back(now);
      EXPECT_EQ(app.window("main")->is_maximized(), now);
      if (now) {
        run.backend->run_script("main", double_click("titlebar"));
      } else {
        close_main(const_cast<App&>(app));
      }
    };
    g_signal_connect(run.backend->native_window("main"), "window-state-event",
                     G_CALLBACK(watch_state), &on_state);
    run.backend->run_script("main", double_click("title"));  // text inside the region
  };
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(maximized, (std::vector<bool>{true, false}));
}

// The page's links go to the opener plugin. The launch callback then makes a script navigate away,
// which must be refused while the page stays loaded and keeps answering.
TEST(GtkHost, NavigationToAnotherOriginIsRefused) {
  std::vector<std::string> opened, refused;
  PageRun run{.scenario = "navigate"};
  run.plugins.push_back(
      opener_plugin({.launch = [&](const std::string& url) -> std::expected<void, std::string> {
        opened.push_back(url);
        // The link went to the opener; now a script tries to leave the page.
        if (url == "https://example.invalid/link") {
          run.backend->run_script("main", "location.href = 'https://example.invalid/script'");
        }
        return {};
      }}));
  // Called with the URL of each refused navigation; the first argument is not used.
  run.options.on_refused_navigation = [&](std::string_view, std::string_view url) {
    refused.emplace_back(url);
    // Only the script's navigation ends the test: the page is made to invoke alive, whose handler
    // closes the window.
    if (url != "https://example.invalid/script") return;
    // Still our page, and it still answers.
    const char* uri = webkit_web_view_get_uri(run.backend->web_view("main"));
    EXPECT_STREQ(uri, "tovrin://localhost/index.html");
    run.backend->run_script("main", "__TOVRIN_INTERNALS__.invoke('alive', {href: location.href})");
  };
  Json alive;
  run.commands = [&](App& app, Invocation& call) {
    if (call.command != "alive") return false;
    alive = call.args;
    call.resolver.resolve(nullptr);
    close_main(app);
    return true;
  };
  EXPECT_EQ(run.run(), 0);
  // Both links went to the opener (the script's address may too: scripts the host runs in the
  // page count as the user's doing).
  EXPECT_NE(std::find(opened.begin(), opened.end(), "mailto:help@tovrin.app"), opened.end());
  EXPECT_NE(std::find(opened.begin(), opened.end(), "https://example.invalid/link"), opened.end());
  // Both the link and the script's navigation were refused as navigations, in that order.
  EXPECT_EQ(refused, (std::vector<std::string>{"https://example.invalid/link",
                                               "https://example.invalid/script"}));
  EXPECT_EQ(alive.value("href", ""), "tovrin://localhost/index.html");
}

// Stands in for the notification plug-in and records what the page asked of it.
class RecordingNotifications final : public Plugin {
 public:
  // log is held by reference, so it must outlive the plugin.
  explicit RecordingNotifications(std::vector<Json>& log) : log_(log) {}
  std::string_view name() const override { return "notification"; }
  // Grants what the real plug-in grants: the page may call only what a registered plug-in grants.
  void grant(Capability& capability) const override {
    for (const char* command : {"is_permission_granted", "request_permission", "notify"}) {
      capability.commands.push_back(std::string("plugin:notification|") + command);
    }
  }
  // Accepts every command it is given. It records the command and its arguments, answers
  // request_permission with "granted" and answers the rest with null.
  bool handle(App&, Invocation& call) override {
    log_.push_back(Json{{"command", call.command}, {"args", call.args}});
    call.resolver.resolve(call.command == "request_permission" ? Json("granted") : Json());
    return true;
  }

 private:
  std::vector<Json>& log_;
};

TEST(GtkHost, ThePagesNotificationObjectGoesThroughTheHost) {
  std::vector<Json> log;
  PageRun run{.scenario = "notify"};
  run.plugins.push_back(std::make_unique<RecordingNotifications>(log));
  Json report;
  run.on_report = [&](App& app, const Json& r) {
    report = r;
    close_main(app);
  };
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(report, (Json{{"permission", "granted"}, {"now", "granted"}}));
  // The notification was sent before the report, on the same ordered channel.
  EXPECT_EQ(log,
            (std::vector<Json>{
                {{"command", "request_permission"}, {"args", Json::object()}},
                {{"command", "notify"},
                 {"args", {{"options", {{"title", "Tovrin"}, {"body", "2 problems found"}}}}}}}));
}

// The page creates a sub-frame, which reports that it has no bridge; any forged command it posts
// must never reach the commands handler.
TEST(GtkHost, SubFramesGetNoBridgeAndTheirMessagesAreDropped) {
  std::atomic<int> forged{0};
  PageRun run{.scenario = "subframe"};
  run.commands = [&](App&, Invocation& call) {
    if (call.command != "forged") return false;
    ++forged;
    call.resolver.resolve(nullptr);
    return true;
  };
  Json report;
  run.on_report = [&](App& app, const Json& r) {
    report = r;
    close_main(app);
  };
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(report["inFrame"]["bridge"], "undefined");
  // Zero calls means the frame's forged message was dropped.
  EXPECT_EQ(forged, 0);
}

// Runs the test program in a process of its own and answers its report lines.
std::vector<Json> run_test_app(const std::string& scenario, const std::filesystem::path& home,
                               const std::vector<std::pair<const char*, std::string>>& extra = {}) {
  // The child inherits this process's environment plus the extras. XDG data and cache point into
  // home, so its webview storage lands in the test's temporary folder.
  gchar** env = g_get_environ();
  for (const auto& [name, value] : extra) env = g_environ_setenv(env, name, value.c_str(), TRUE);
  // Set after the extras, so these two values override any extra of the same name.
  env = g_environ_setenv(env, "XDG_DATA_HOME", (home / "data").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_CACHE_HOME", (home / "cache").c_str(), TRUE);
  // No search-path flag is given, so WEBHOST_TEST_APP must be a path to the program; the scenario
  // is its only argument.
  const gchar* argv[] = {WEBHOST_TEST_APP, scenario.c_str(), nullptr};
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  // Blocks until the child exits; only standard output is captured.
  const bool ok = g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DEFAULT, nullptr,
                               nullptr, &out, nullptr, &status, &error);
  g_strfreev(env);
  std::vector<Json> lines;
  if (!ok) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return lines;
  }
  // A nonzero exit or a signal fails the test, but whatever output exists is still parsed.
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
  std::string text = out ? out : "";
  g_free(out);
  // Each newline-ended line is one JSON report: '{"value":null}\n' gives one element. A last line
  // without a newline is taken as well.
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find('\n', at);
    lines.push_back(Json::parse(text.substr(at, end - at)));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Two runs share one home. The first reports no stored value, the second reads "1", and the
// webview folder sits under XDG_DATA_HOME/identifier.
TEST(GtkHost, LocalStorageSurvivesARestart) {
  TempDir home;
  EXPECT_EQ(run_test_app("storage", home.path()), (std::vector<Json>{{{"value", nullptr}}}));
  EXPECT_EQ(run_test_app("storage", home.path()), (std::vector<Json>{{{"value", "1"}}}));
  EXPECT_TRUE(
      std::filesystem::exists(home.path() / "data" / "com.tovrin.webhost-test" / "webview"));
}

// TOVRIN_SCREENSHOT makes the child write a PNG of its window and exit by itself; its report
// output is not used.
TEST(GtkHost, ScreenshotHookSavesTheRenderedWindowAndExits) {
  TempDir home;
  const auto png = home.path() / "shot.png";
  run_test_app("idle", home.path(), {{"TOVRIN_SCREENSHOT", png.string()}});
  // A PNG of the window's inner size: width and height stand big-endian in the IHDR chunk.
  std::ifstream in(png, std::ios::binary);
  unsigned char head[24] = {};
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(head), sizeof head)) << "no screenshot";
  // Bytes 1 to 3 of the PNG signature spell PNG.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
  // Reads four bytes as a big-endian integer. After the 8-byte signature come the chunk's 4-byte
  // length and 4-byte type, so the width sits at offset 16 and the height at 20.
  const auto be32 = [&](int at) {
    return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
  };
  EXPECT_EQ(be32(16), 1120);
  EXPECT_EQ(be32(20), 720);
}

// Samples the centre pixel; a shot taken before the late fade-in finished would show a blend of
// red and the page's purple.
TEST(GtkHost, ScreenshotWaitsForAFirstScreenThatFadesInLate) {
  TempDir home;
  const auto png = home.path() / "shot.png";
  run_test_app("late_fade", home.path(), {{"TOVRIN_SCREENSHOT", png.string()}});
  GError* error = nullptr;
  GdkPixbuf* shot = gdk_pixbuf_new_from_file(png.c_str(), &error);
  ASSERT_NE(shot, nullptr) << (error ? error->message : "no screenshot");
  const int channels = gdk_pixbuf_get_n_channels(shot);
  // Locates the centre pixel: rows are rowstride bytes apart and pixels are channels bytes apart.
  // A 1120 x 720 shot gives row 360, column 560.
  const guchar* middle = gdk_pixbuf_get_pixels(shot) +
                         gdk_pixbuf_get_height(shot) / 2 * gdk_pixbuf_get_rowstride(shot) +
                         gdk_pixbuf_get_width(shot) / 2 * channels;
  // Full red, not red half faded in over the page's purple.
  EXPECT_EQ((std::vector<int>{middle[0], middle[1], middle[2]}), (std::vector<int>{255, 0, 0}));
  g_object_unref(shot);
}

}  // namespace
}  // namespace tovrin::webhost
