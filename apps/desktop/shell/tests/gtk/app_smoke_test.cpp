// The real app, run() on the GTK backend with the real page, in a window on the X display.

#include <gtest/gtest.h>

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "startup.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/testing/test_env.hpp"
#include "tovrin/webhost/gtk.hpp"
#include "tovrin_page.hpp"
#include "window_manager.hpp"

namespace tovrin::shell {
namespace {

using test_support::TempDir;

// Minimize and bringing the window back take effect only under a window manager.
const auto* const kWindowManager =
    testing::AddGlobalTestEnvironment(new test_support::WindowManager);

// Plays the page: a report, the history and a refused argument, through the page's own bridge.
constexpr const char* kPageScript = R"JS(
  const host = window.__TOVRIN_INTERNALS__;
  const report = await host.invoke('network_check');
  const history = await host.invoke('history');
  let refused = null;
  try { await host.invoke('open_website', { site: 'nope' }); } catch (e) { refused = String(e); }
  return JSON.stringify({ keys: Object.keys(report), demo: report.demo, history, refused });
)JS";

// A second copy of the program on the same data folder, while this one runs: its exit status.
int start_second_copy(const std::filesystem::path& data) {
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "XDG_DATA_HOME", data.c_str(), TRUE);
  const gchar* argv[] = {TOVRIN_APP, nullptr};
  gint status = 0;
  GError* error = nullptr;
  const bool ok = g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_STDERR_TO_DEV_NULL,
                               nullptr, nullptr, nullptr, nullptr, &status, &error);
  g_strfreev(env);
  if (!ok) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Clicks through the first start as a user would: the welcome's button, the home screen's full
// check, then reads the full check's view as the page rendered it.
constexpr const char* kFirstRunScript = R"JS(
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (what, find) => {
    for (let i = 0; i < 800; i++) {
      const found = find();
      if (found) return found;
      await wait(25);
    }
    throw new Error('never shown: ' + what);
  };
  // No sound card under the test's display: the page then plays no cues.
  window.AudioContext = undefined;
  (await until('welcome', () => document.querySelector('.welcome .btn-lg'))).click();
  (await until('home', () => document.querySelector('.home-check'))).click();
  const view = await until('full check', () => document.querySelector('.all-view'));
  const chunkName = (url) => url.slice(url.lastIndexOf('/') + 1).split('-')[0];
  // Every chunk the main script can load on demand, as the app serves it; asked for with a query,
  // which the app ignores, to tell these fetches from the page's own.
  const main = document.querySelector('script[type="module"]').src;
  const chunks = [...new Set((await (await fetch(main + '?check')).text()).match(/\.\/\w+-[\w-]+\.js/g))];
  const served = [];
  for (const chunk of chunks) {
    const response = await fetch(new URL(chunk, main) + '?check');
    if (response.ok && (await response.text()).includes('export')) served.push(chunkName(chunk));
  }
  return JSON.stringify({
    title: view.querySelector('h1').textContent,
    sections: view.querySelectorAll('.all-section').length,
    startup: [...view.querySelectorAll('.startup-name')].map((name) => name.textContent),
    text: document.querySelector('main').textContent,
    lang: document.documentElement.lang,
    chunks: chunks.length,
    served: served.sort(),
  });
)JS";

struct Smoke {
  const char* script = nullptr;
  std::filesystem::path data;
  webhost::GtkBackend* backend = nullptr;
  bool started = false;
  std::string page_answer;
  bool second_copy_wanted = false;
  int second_copy = -1;
  bool minimized_before = false;  // the window, when the second copy started
  bool shown_again = false;       // restored once the second copy had asked
  // Loads the page once more, noting every file it fetches, before the script plays.
  bool note_loads = false;
  std::vector<std::string> loaded;
};

void load_started(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer p) {
  const char* uri = webkit_web_resource_get_uri(resource);
  static_cast<Smoke*>(p)->loaded.emplace_back(uri ? uri : "");
}

// Runs the main loop until `done` holds, 10 s at most; whether it came to hold.
template <class F>
bool run_until(F done) {
  const gint64 give_up = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < give_up) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return done();
}

void page_answered(GObject* view, GAsyncResult* result, gpointer p) {
  auto& smoke = *static_cast<Smoke*>(p);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    gchar* text = jsc_value_to_string(value);
    smoke.page_answer = text;
    g_free(text);
    g_object_unref(value);
  } else {
    ADD_FAILURE() << "page script: " << (error ? error->message : "no answer");
    if (error) g_error_free(error);
  }
  if (smoke.second_copy_wanted) {
    // The user minimized the app and starts it again: the window comes back.
    auto* window = smoke.backend->window("main");
    window->minimize();
    smoke.minimized_before = run_until([&] { return window->is_minimized(); });
    smoke.second_copy = start_second_copy(smoke.data);
    smoke.shown_again = run_until([&] { return !window->is_minimized(); });
  }
  if (auto* window = smoke.backend->window("main")) window->close();
}

// Runs the app on the sample PC with its data under `smoke.data`, plays `smoke.script` in the page
// once it has rendered and closes the window; the loop's exit code.
int run_with_script(Smoke& smoke) {
  ShellOptions options;
  options.args = {"tovrin-app"};
  options.make_platform = simulated_pc_factory();
  options.data_base = smoke.data;

  guint watchdog = 0;
  auto make_backend = [&]() -> std::unique_ptr<webhost::Backend> {
    webhost::GtkOptions gtk;
    gtk.on_rendered = [&smoke](std::string_view label) {
      if (label != "main" || smoke.started) return;
      if (smoke.note_loads && smoke.loaded.empty()) {
        auto* view = smoke.backend->web_view("main");
        g_signal_connect(view, "resource-load-started", G_CALLBACK(load_started), &smoke);
        webkit_web_view_reload(view);
        return;
      }
      smoke.started = true;
      webkit_web_view_call_async_javascript_function(smoke.backend->web_view("main"), smoke.script,
                                                     -1, nullptr, nullptr, nullptr, nullptr,
                                                     page_answered, &smoke);
    };
    auto backend = std::make_unique<webhost::GtkBackend>(std::move(gtk));
    smoke.backend = backend.get();
    // A page that never answers fails the test instead of hanging the run.
    watchdog = g_timeout_add_seconds(
        60,
        [](gpointer p) {
          ADD_FAILURE() << "timed out";
          static_cast<webhost::GtkBackend*>(p)->quit(99);
          return G_SOURCE_REMOVE;
        },
        smoke.backend);
    return backend;
  };
  const int code = run(options, embedded::tovrin_page(), make_backend);
  if (code != 99 && watchdog) g_source_remove(watchdog);
  return code;
}

TEST(AppSmoke, TheRealPageTalksToTheRouterAndASecondCopyShowsTheFirst) {
  TempDir data;
  Smoke smoke{.script = kPageScript, .data = data.path(), .second_copy_wanted = true};
  ASSERT_EQ(run_with_script(smoke), 0);

  auto answer = base::parse_json_strict(smoke.page_answer);
  ASSERT_TRUE(answer) << smoke.page_answer;
  EXPECT_EQ((*answer)["keys"],
            (base::Json{"steps", "problem", "wifi", "vpn_active", "admin_helper", "demo"}));
  EXPECT_EQ((*answer)["demo"], true);
  EXPECT_EQ((*answer)["history"], base::Json::array());
  EXPECT_EQ((*answer)["refused"],
            "invalid args `site` for command `open_website`: unknown variant `nope`, expected one "
            "of `adwcleaner`, `malwarebytes`, `ublock_origin`, `wiztree`, `crystaldiskinfo`, "
            "`speedtest`");
  EXPECT_EQ(smoke.second_copy, 0);
  EXPECT_TRUE(smoke.minimized_before);
  EXPECT_TRUE(smoke.shown_again);
}

// Language-neutral facts only: the page follows the display's languages.
TEST(AppSmoke, AFirstStartRunsTheFullCheckAndShowsItsFindings) {
  TempDir data;
  // The welcome switches start at log-in on, which writes the log-in entry here.
  test_support::ScopedEnv config("XDG_CONFIG_HOME", (data.path() / "config").string());
  Smoke smoke{.script = kFirstRunScript, .data = data.path(), .note_loads = true};
  ASSERT_EQ(run_with_script(smoke), 0);

  auto answer = base::parse_json_strict(smoke.page_answer);
  ASSERT_TRUE(answer) << smoke.page_answer;
  EXPECT_NE((*answer)["title"].get<std::string>().find('7'), std::string::npos)
      << (*answer)["title"];
  EXPECT_EQ((*answer)["sections"], 3);  // disk, speed, safety
  const auto startup = (*answer)["startup"];
  EXPECT_NE(std::find(startup.begin(), startup.end(), "Spotify"), startup.end()) << startup;
  const auto text = (*answer)["text"].get<std::string>();
  EXPECT_NE(text.find("search.dealzone.example"), std::string::npos) << text;
  for (const char* raw : {"finding.", "topic.", "results.", "{{", "undefined", "HKCU:"}) {
    EXPECT_EQ(text.find(raw), std::string::npos) << raw << " in " << text;
  }

  // The window fetched the texts of the language it shows and no other, and never the preview's
  // sample data; every chunk the page can ask for later is served.
  const auto lang = (*answer)["lang"].get<std::string>();
  const std::string other = lang == "uk" ? "en" : "uk";
  base::Json fetched = base::Json::array();
  for (const auto& uri : smoke.loaded) {
    if (!uri.ends_with(".js")) continue;  // the script's own fetches end in "?check"
    const auto file = uri.substr(uri.find_last_of('/') + 1);
    fetched.push_back(file.substr(0, file.find('-')));
  }
  auto has = [](const base::Json& list, const std::string& name) {
    return std::find(list.begin(), list.end(), base::Json(name)) != list.end();
  };
  EXPECT_TRUE(has(fetched, "index")) << fetched;
  EXPECT_TRUE(has(fetched, lang)) << fetched;
  EXPECT_FALSE(has(fetched, other)) << fetched;
  EXPECT_FALSE(has(fetched, "preview")) << fetched;
  const auto served = (*answer)["served"];
  EXPECT_EQ(served.size(), (*answer)["chunks"].get<std::size_t>()) << served;
  for (const char* chunk : {"en", "uk", "preview", "redact", "notification", "opener"}) {
    EXPECT_TRUE(has(served, chunk)) << chunk << " not served: " << served;
  }
}

}  // namespace
}  // namespace tovrin::shell
