// The WebView2 backend end to end under Wine, against the fake runtime in tools/fake-webview2:
// finding the runtime, the window, the served files, the bridge in place before the page, the
// message gate, delivery order, the navigation policy, keys, visibility and focus, failures and
// what the user is told of them.

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include <tovrin/base/json.hpp>
#include <tovrin/testing/test_env.hpp>
#include <tovrin/webhost/app.hpp>
#include <tovrin/webhost/windows.hpp>

#include "../test_context.hpp"
#include "fake_webview2.h"
#include "tovrin/win/text.hpp"
#include "webhost_test_page.hpp"
#include "windows/runtime_loader.hpp"

namespace tovrin::webhost {
namespace {

using test_support::TempDir;

const std::string kRuntimes = FAKE_WEBVIEW2_ROOT;
const std::string kCurrent = kRuntimes + "/120.0.2210.91";
const std::string kOld = kRuntimes + "/85.0.564.44";
constexpr const wchar_t* kOverride = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
constexpr int kWait = 20000;  // ms; only reached when something is broken

// The fake runtime, loaded from the same file as the backend loads it.
struct Fake {
  HMODULE dll = nullptr;
  FakeResetFn reset;
  FakeSetFn set;
  FakeLogFn log_fn;
  FakeWaitFn wait;
  FakeParentFn parent;
  FakeNavigateFn navigate;
  FakeNewWindowFn new_window;
  FakeRequestFn request_fn;
  FakeMessageFn message;
  FakeKeyFn key;
  FakePermissionFn permission;
  FakeProcessFailedFn process_failed;
  FakeScriptsFn scripts_fn;
  FakeInHandlerFn in_handler;

  static Fake& get() {
    static Fake fake = [] {
      Fake f;
      const std::wstring path = win::to_wide(runtime::runtime_dll(kCurrent, "x64"));
      f.dll = LoadLibraryW(path.c_str());
      if (!f.dll) return f;
      auto find = [&](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(f.dll, name));
      };
      f.reset = reinterpret_cast<FakeResetFn>(find("fake_reset"));
      f.set = reinterpret_cast<FakeSetFn>(find("fake_set"));
      f.log_fn = reinterpret_cast<FakeLogFn>(find("fake_log"));
      f.wait = reinterpret_cast<FakeWaitFn>(find("fake_wait"));
      f.parent = reinterpret_cast<FakeParentFn>(find("fake_parent"));
      f.navigate = reinterpret_cast<FakeNavigateFn>(find("fake_navigate"));
      f.new_window = reinterpret_cast<FakeNewWindowFn>(find("fake_new_window"));
      f.request_fn = reinterpret_cast<FakeRequestFn>(find("fake_request"));
      f.message = reinterpret_cast<FakeMessageFn>(find("fake_message"));
      f.key = reinterpret_cast<FakeKeyFn>(find("fake_key"));
      f.permission = reinterpret_cast<FakePermissionFn>(find("fake_permission"));
      f.process_failed = reinterpret_cast<FakeProcessFailedFn>(find("fake_process_failed"));
      f.scripts_fn = reinterpret_cast<FakeScriptsFn>(find("fake_scripts"));
      f.in_handler = reinterpret_cast<FakeInHandlerFn>(find("fake_in_handler"));
      return f;
    }();
    return fake;
  }

  std::string log() const {
    std::string out(log_fn(nullptr, 0) + 1, '\0');
    out.resize(log_fn(out.data(), out.size()));
    return out;
  }
  std::vector<std::string> lines(std::string_view prefix) const {
    std::vector<std::string> out;
    std::istringstream in(log());
    for (std::string l; std::getline(in, l);) {
      if (l.starts_with(prefix)) out.push_back(l.substr(prefix.size()));
    }
    return out;
  }
  std::string scripts() const {
    std::wstring out(scripts_fn(nullptr, 0) + 1, L'\0');
    out.resize(scripts_fn(out.data(), out.size()));
    return win::from_wide(out);
  }
  std::unique_ptr<FakeResponse> request(const std::wstring& uri,
                                        const wchar_t* method = L"GET") const {
    auto r = std::make_unique<FakeResponse>();
    request_fn(uri.c_str(), method, r.get());
    return r;
  }
  // The items the host posted to the page, in order, across batches (window-resized events left
  // out unless asked for: the window sends them whenever its size settles).
  std::vector<base::Json> posted(bool with_resizes = false) const {
    std::vector<base::Json> out;
    for (const auto& batch : lines("post ")) {
      for (auto& item : base::Json::parse(batch)) {
        if (with_resizes || item.value("event", "") != "window-resized") out.push_back(item);
      }
    }
    return out;
  }
  // Waits until at least `n` items (as posted() counts them) have been posted.
  std::vector<base::Json> posted_at_least(std::size_t n) const {
    auto items = posted();
    for (int i = 0; i < 100 && items.size() < n; ++i) {
      wait("post ", static_cast<int>(lines("post ").size()) + 1, 200);
      items = posted();
    }
    return items;
  }
};

std::string read_file(const std::string& rel) {
  std::ifstream in(std::string(WEBHOST_TEST_PAGE_DIR) + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct RunOptions {
  bool minimized = false;
  std::function<void(App&)> hook;
  CommandHandler handler;
};

// The window of that class this test program made. ctest runs other test programs at the same
// time under the same Wine prefix, and a search of the whole desktop may find one of theirs.
HWND own_window(const wchar_t* window_class) {
  struct Search {
    const wchar_t* window_class;
    HWND found = nullptr;
  } search{window_class};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        wchar_t name[64] = {};
        if (pid != GetCurrentProcessId() || GetClassNameW(hwnd, name, 64) == 0 ||
            std::wstring_view(name) != s->window_class) {
          return TRUE;
        }
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// One application run on a thread of its own, as the UI thread.
class Running {
 public:
  explicit Running(RunOptions o = {}) {
    context_ = test_context();
    // Small enough for Wine's headless screen (1024 x 768), which bounds a window's size.
    context_.windows[0].width = 800;
    context_.windows[0].height = 600;
    context_.windows[0].min_width = 640;
    context_.windows[0].min_height = 480;
    context_.data_base = data_.path();
    context_.assets = embedded::webhost_test_page();
    WindowsOptions w;
    w.show_error = [this](const std::string& title, const std::string& text) {
      std::lock_guard lock(mu_);
      errors_.push_back(title + "|" + text);
      if (Fake::get().in_handler()) ++inside_handlers_;
    };
    Builder builder;
    builder.setup([this, o](App& app) {
      hook_ran_ = true;
      app.set_external_opener([this](const std::string& url) {
        std::lock_guard lock(mu_);
        opened_.push_back(url);
        if (Fake::get().in_handler()) ++inside_handlers_;
      });
      if (o.minimized) app.window("main")->minimize();
      if (o.hook) o.hook(app);
    });
    if (o.handler) builder.invoke_handler(o.handler);
    auto built = builder.build(context_, std::make_unique<WindowsBackend>(std::move(w)));
    if (!built) throw std::runtime_error(built.error());
    app_ = std::make_unique<Application>(std::move(*built));
    thread_ = std::thread([this] { code_ = app_->run(); });
  }
  ~Running() {
    if (thread_.joinable()) {
      if (HWND w = window()) PostMessageW(w, WM_CLOSE, 0, 0);
      thread_.join();
    }
  }
  // Waits until the page has been loaded once.
  bool loaded() { return Fake::get().wait("loaded ", 1, kWait) >= 1; }
  int finish() {
    thread_.join();
    return code_;
  }
  HWND window() const { return own_window(L"TovrinWebViewWindow"); }
  App app() const { return app_->handle(); }
  std::filesystem::path webview_folder() const {
    return data_.path() / "com.tovrin.test" / "webview";
  }
  std::vector<std::string> errors() {
    std::lock_guard lock(mu_);
    return errors_;
  }
  std::vector<std::string> opened() {
    std::lock_guard lock(mu_);
    return opened_;
  }
  // Waits until `n` addresses went to the opener.
  std::vector<std::string> opened_at_least(std::size_t n) {
    for (int i = 0; i < 1000 && opened().size() < n; ++i) Sleep(10);
    return opened();
  }
  bool hook_ran() const { return hook_ran_; }
  // A message box, or a program started, from inside a handler of the runtime (never allowed).
  int inside_handlers() {
    std::lock_guard lock(mu_);
    return inside_handlers_;
  }

 private:
  TempDir data_{"webview2-test-"};
  Context context_;
  std::unique_ptr<Application> app_;
  std::thread thread_;
  int code_ = -1;
  std::mutex mu_;
  std::vector<std::string> errors_;
  std::vector<std::string> opened_;
  int inside_handlers_ = 0;
  std::atomic<bool> hook_ran_{false};
};

class WebView2Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Fake::get().dll, nullptr) << "the fake runtime is not built";
    fake().reset();
    SetEnvironmentVariableW(kOverride, win::to_wide(kCurrent).c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(kOverride, nullptr);
    fake().reset();
  }
  static Fake& fake() { return Fake::get(); }

  // The token of the bridge the host injected.
  static std::string token() {
    const std::string s = fake().scripts();
    const auto at = s.find("const token = '");
    if (at == std::string::npos) return {};
    return s.substr(at + 15, 32);
  }
  static std::wstring call(const std::string& token, int id, const std::string& cmd,
                           const std::string& args = "{}") {
    return win::to_wide(R"({"token":")" + token + R"(","id":)" + std::to_string(id) +
                        R"(,"cmd":")" + cmd + R"(","args":)" + args + "}");
  }
};

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(WebView2Backend, OpensTheWindowAndLoadsThePageFromTheOverrideRuntime) {
  Running app;
  ASSERT_TRUE(app.loaded()) << fake().log();
  const std::string log = fake().log();
  EXPECT_EQ(log.find("bad "), std::string::npos) << log;

  // A fixed-version runtime, the profile in the web view folder, our options.
  EXPECT_TRUE(contains(fake().lines("entry "), "1 1 " + app.webview_folder().string())) << log;
  EXPECT_TRUE(std::filesystem::is_directory(app.webview_folder()));
  // Only the target version is set; the options never set answer null, as the runtime's own do.
  EXPECT_TRUE(
      contains(fake().lines("options "), "target=86.0.622.0 language=(null) arguments=(null)"))
      << log;
  EXPECT_TRUE(contains(fake().lines("filter "), "http://tovrin.localhost/* 0")) << log;
  // A release build keeps the browser's own functions and zoom from the page; the context menu
  // stays, for cut, copy and paste in text fields (the page cancels it elsewhere).
  const auto settings = fake().lines("setting ");
  for (const char* s :
       {"IsZoomControlEnabled 0", "AreDevToolsEnabled 0", "AreBrowserAcceleratorKeysEnabled 0"}) {
    EXPECT_TRUE(contains(settings, s)) << s << "\n" << log;
  }
  EXPECT_FALSE(contains(settings, "AreDefaultContextMenusEnabled 0")) << log;
  // The page's light background (the prefix has no dark theme) until it paints.
  EXPECT_TRUE(contains(fake().lines("background "), "255 246 244 251")) << log;
  EXPECT_TRUE(contains(fake().lines("Navigate "), "http://tovrin.localhost/index.html")) << log;
  EXPECT_TRUE(contains(fake().lines("loaded "), "http://tovrin.localhost/index.html 200")) << log;
  EXPECT_EQ(fake().lines("visible "), std::vector<std::string>{"1"}) << log;

  // The bridge: for WebView2's channel, only at our origin's main frame, with a 32-digit token.
  const std::string script = fake().scripts();
  EXPECT_NE(script.find("window.chrome && window.chrome.webview"), std::string::npos);
  EXPECT_NE(script.find("location.origin !== 'http://tovrin.localhost'"), std::string::npos);
  EXPECT_EQ(token().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(token().size(), 32u);

  // The window: frameless but with the system's frame styles, titled, with the program's icon,
  // the web view inside it, 1120 x 720 (96 dpi), the web view below the top resize strip.
  HWND w = app.window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(fake().parent(), w);
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  for (LONG_PTR s : {WS_CAPTION, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_SYSMENU}) {
    EXPECT_TRUE(style & s) << std::hex << s;
  }
  EXPECT_TRUE(IsWindowVisible(w));
  wchar_t title[32] = {};
  GetWindowTextW(w, title, 32);
  EXPECT_EQ(std::wstring(title), L"Tovrin");
  EXPECT_NE(GetClassLongPtrW(w, GCLP_HICON), 0);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  EXPECT_TRUE(contains(fake().lines("bounds "), "0 4 800 600")) << log;
}

TEST_F(WebView2Backend, ServesThePagesFilesAndNothingElse) {
  Running app;
  ASSERT_TRUE(app.loaded());
  struct Case {
    const wchar_t* uri;
    const char* file;  // served file, or null for 404
    const char* type;
  };
  const Case cases[] = {
      {L"http://tovrin.localhost/", "/index.html", "text/html"},
      {L"http://tovrin.localhost/index.html", "/index.html", "text/html"},
      {L"http://tovrin.localhost/about", "/about.html", "text/html"},
      {L"http://tovrin.localhost/docs/", "/docs/index.html", "text/html"},
      {L"http://tovrin.localhost/settings", "/index.html", "text/html"},
      {L"http://tovrin.localhost/assets/app.js?v=2#x", "/assets/app.js", "text/javascript"},
      {L"http://tovrin.localhost/assets/style.css", "/assets/style.css", "text/css"},
      {L"http://tovrin.localhost/assets/font.woff2", "/assets/font.woff2", "application/font-woff"},
  };
  for (const auto& c : cases) {
    const auto r = fake().request(c.uri);
    const std::string expected = read_file(c.file);
    ASSERT_TRUE(r->responded) << win::from_wide(c.uri);
    EXPECT_EQ(r->status, 200) << win::from_wide(c.uri);
    EXPECT_EQ(std::wstring(r->reason), L"OK");
    // The type and no other header.
    EXPECT_EQ(win::from_wide(r->headers), std::string("Content-Type: ") + c.type)
        << win::from_wide(c.uri);
    ASSERT_EQ(r->body_size, expected.size()) << win::from_wide(c.uri);
    EXPECT_EQ(std::string(r->body, r->body_size), expected) << win::from_wide(c.uri);
  }

  // Other methods get 404 without a body; other origins never reach the host.
  const auto post = fake().request(L"http://tovrin.localhost/index.html", L"POST");
  ASSERT_TRUE(post->responded);
  EXPECT_EQ(post->status, 404);
  EXPECT_EQ(post->body_size, 0u);
  for (const wchar_t* uri : {L"https://tovrin.localhost/index.html", L"http://other.localhost/",
                             L"http://tovrin.localhost.example.com/index.html"}) {
    EXPECT_FALSE(fake().request(uri)->responded) << win::from_wide(uri);
  }
}

TEST_F(WebView2Backend, OnlyTheMainFrameOfOurOriginWithTheTokenIsAnswered) {
  Running app({.handler = [](App&, Invocation& call) {
    if (call.command != "echo") return false;
    call.resolver.resolve(call.args);
    return true;
  }});
  ASSERT_TRUE(app.loaded());
  const std::string t = token();
  ASSERT_EQ(t.size(), 32u);
  const wchar_t* ours = L"http://tovrin.localhost/index.html";

  fake().message(ours, call("0123456789abcdef0123456789abcdef", 1, "echo").c_str());  // wrong token
  fake().message(ours, call("", 2, "echo").c_str());
  fake().message(ours, nullptr);                                         // not text
  fake().message(ours, L"{\"id\":3,\"cmd\":\"echo\"}");                  // no token
  fake().message(L"https://evil.example/", call(t, 4, "echo").c_str());  // other origin
  fake().message(ours, call(t, 5, "echo", R"({"n":5})").c_str());
  const auto items = fake().posted_at_least(2);
  ASSERT_EQ(items.size(), 2u) << fake().log();
  EXPECT_EQ(items[0]["reply"], 4);
  EXPECT_EQ(items[0]["ok"], false);
  EXPECT_EQ(items[0]["value"], "command echo not allowed from origin https://evil.example");
  EXPECT_EQ(items[1], (base::Json{{"reply", 5}, {"ok", true}, {"value", {{"n", 5}}}}));
}

TEST_F(WebView2Backend, EventsAJobEmitsArriveBeforeItsResult) {
  Running app({.handler = [](App& host, Invocation& call) {
    if (call.command != "job") return false;
    host.spawn([host, r = std::move(call.resolver)]() mutable {
      for (int i = 0; i < 3; ++i) host.emit("topic-step", base::OrderedJson(i));
      r.resolve("done");
    });
    return true;
  }});
  ASSERT_TRUE(app.loaded());
  const std::string t = token();
  const wchar_t* ours = L"http://tovrin.localhost/";
  fake().message(
      ours, call(t, 1, "plugin:event|listen", R"({"event":"topic-step","handler":1})").c_str());
  fake().message(ours, call(t, 2, "job").c_str());
  fake().message(ours, call(t, 3, "missing").c_str());

  const auto items = fake().posted_at_least(6);
  ASSERT_EQ(items.size(), 6u) << fake().log();
  EXPECT_EQ(items[0]["reply"], 1);
  // The job's events in order, all before its result; the unknown command's refusal in its place.
  std::vector<std::string> order;
  for (const auto& item : items) {
    order.push_back(item.contains("event") ? "event " + item["payload"].dump()
                                           : "reply " + item["reply"].dump());
  }
  const auto at = [&](const std::string& what) {
    return std::find(order.begin(), order.end(), what) - order.begin();
  };
  EXPECT_LT(at("event 0"), at("event 1"));
  EXPECT_LT(at("event 1"), at("event 2"));
  EXPECT_LT(at("event 2"), at("reply 2"));
  EXPECT_LT(at("reply 3"), static_cast<long>(order.size()));
  EXPECT_EQ(items[static_cast<std::size_t>(at("reply 3"))]["value"], "command missing not found");
}

// Adding the script completes later than a navigation asked for at once (as with the real
// runtime): the page is loaded only once the bridge is in place, so the first document has it.
TEST_F(WebView2Backend, TheBridgeIsInPlaceBeforeThePageLoads) {
  Running app;
  ASSERT_TRUE(app.loaded()) << fake().log();
  EXPECT_EQ(fake().lines("document "),
            std::vector<std::string>{"http://tovrin.localhost/index.html scripts=1"})
      << fake().log();
  const std::string log = fake().log();
  EXPECT_LT(log.find("script added ok"), log.find("Navigate ")) << log;
  EXPECT_EQ(app.errors(), std::vector<std::string>{});
}

TEST_F(WebView2Backend, ABridgeTheWebViewDoesNotTakeFailsTheStart) {
  fake().set("script_hr", E_FAIL);
  Running app;
  EXPECT_EQ(app.finish(), 1);
  EXPECT_FALSE(app.hook_ran());
  EXPECT_TRUE(fake().lines("Navigate ").empty()) << fake().log();
  ASSERT_EQ(app.errors().size(), 1u);
  EXPECT_NE(app.errors()[0].find("Details: the web view did not take the page's bridge script "
                                 "(error 0x80004005)"),
            std::string::npos)
      << app.errors()[0];
}

TEST_F(WebView2Backend, NavigationStaysAtOurOriginAndUserLinksGoToTheOpener) {
  Running app;
  ASSERT_TRUE(app.loaded());
  struct Case {
    const wchar_t* uri;
    int user;
    int frame;
    bool cancelled;
  };
  const Case cases[] = {
      {L"http://tovrin.localhost/about", 0, 0, false},
      {L"http://tovrin.localhost/", 1, 0, false},
      {L"about:blank", 0, 1, false},
      {L"https://example.com/help", 1, 0, true},  // to the opener
      {L"https://example.com/ad", 0, 0, true},    // script-started: only refused
      {L"http://example.org/frame", 1, 1, true},  // a sub-frame the user clicked in: to the opener
      {L"file:///C:/Windows/win.ini", 1, 0, true},
      {L"https://tovrin.localhost/", 1, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fake().navigate(c.uri, c.user, c.frame), c.cancelled ? 1 : 0)
        << win::from_wide(c.uri);
  }
  // New windows never open; what the user asked for at http(s) goes to the opener.
  EXPECT_EQ(fake().new_window(L"https://example.com/new", 1), 1);
  EXPECT_EQ(fake().new_window(L"https://example.com/popup", 0), 1);
  EXPECT_EQ(fake().new_window(L"mailto:help@example.com", 1), 1);
  EXPECT_EQ(fake().new_window(L"http://tovrin.localhost/index.html", 1), 1);
  // The opener starts programs once the runtime's handlers have returned, in order.
  EXPECT_EQ(app.opened_at_least(4),
            (std::vector<std::string>{"https://example.com/help", "http://example.org/frame",
                                      "https://tovrin.localhost/", "https://example.com/new"}));
  EXPECT_EQ(app.inside_handlers(), 0);
}

TEST_F(WebView2Backend, KeysPermissionsAndProcessFailures) {
  Running app;
  ASSERT_TRUE(app.loaded());
  // Browser keys are the host's in a release build; the page's own keys are not.
  EXPECT_EQ(fake().key(VK_F5, 0), 1);
  EXPECT_EQ(fake().key(VK_F12, 0), 1);
  EXPECT_EQ(fake().key(VK_F3, 0), 1);
  EXPECT_EQ(fake().key('A', 0), 0);
  EXPECT_EQ(fake().key(VK_F5, 1), 0);  // key up
  for (int kind : {1, 2, 3, 4, 6}) EXPECT_EQ(fake().permission(kind), 2) << kind;

  // The page's process ends: one reload; a second time, the app says so and ends.
  fake().process_failed(1);
  ASSERT_EQ(fake().wait("Reload", 1, kWait), 1);
  EXPECT_TRUE(app.errors().empty());
  fake().process_failed(1);
  EXPECT_EQ(app.finish(), 1);
  ASSERT_EQ(app.errors().size(), 1u);
  EXPECT_TRUE(app.errors()[0].starts_with("Tovrin|Tovrin has to close: its page stopped working"))
      << app.errors()[0];
  EXPECT_EQ(fake().lines("Reload").size(), 1u);
  // The message box waited until the runtime's handler had returned.
  EXPECT_EQ(app.inside_handlers(), 0);
}

// A command the page sends runs after the runtime's handler has returned: opening a site with the
// opener plug-in's command starts a program.
TEST_F(WebView2Backend, CommandsRunOutsideTheRuntimesHandlers) {
  std::atomic<int> inside{-1};
  Running app({.handler = [&inside](App&, Invocation& call) {
    if (call.command != "open_website") return false;
    inside = fake().in_handler();
    call.resolver.resolve(nullptr);
    return true;
  }});
  ASSERT_TRUE(app.loaded());
  fake().message(L"http://tovrin.localhost/", call(token(), 1, "open_website").c_str());
  ASSERT_EQ(fake().posted_at_least(1).size(), 1u) << fake().log();
  EXPECT_EQ(inside.load(), 0);
}

TEST_F(WebView2Backend, TheBrowserProcessEndingEndsTheApp) {
  Running app;
  ASSERT_TRUE(app.loaded());
  fake().process_failed(0);
  EXPECT_EQ(app.finish(), 1);
  ASSERT_EQ(app.errors().size(), 1u);
  EXPECT_NE(
      app.errors()[0].find("the Microsoft Edge WebView2 Runtime that shows its window stopped "
                           "unexpectedly"),
      std::string::npos)
      << app.errors()[0];
}

TEST_F(WebView2Backend, TheWindowResizesSnapsAndFollowsDpi) {
  Running app;
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  ASSERT_NE(w, nullptr);
  RECT frame{};
  GetWindowRect(w, &frame);
  RECT client{};
  GetClientRect(w, &client);
  const int border_x = (frame.right - frame.left - client.right) / 2;
  const int border_bottom = frame.bottom - frame.top - client.bottom;

  // Never smaller than the configured minimum inside.
  MINMAXINFO info{};
  SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 640 + 2 * border_x);
  EXPECT_EQ(info.ptMinTrackSize.y, 480 + border_bottom);
  SetWindowPos(w, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);

  // Resizing from the top strip and its corners (the other edges are the system frame).
  auto hit = [&](int x, int y) {
    POINT at{x, y};
    ClientToScreen(w, &at);
    return SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  };
  EXPECT_EQ(hit(500, 1), HTTOP);
  EXPECT_EQ(hit(1, 1), HTTOPLEFT);
  EXPECT_EQ(hit(638, 1), HTTOPRIGHT);
  EXPECT_EQ(hit(500, 300), HTCLIENT);
  if (border_x > 0) {
    EXPECT_EQ(hit(-1, 300), HTLEFT);
  }

  // A new size: the web view follows, the page hears of it.
  SetWindowPos(w, nullptr, 0, 0, 900 + 2 * border_x, 650 + border_bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(contains(fake().lines("bounds "), "0 4 900 650")) << fake().log();
  bool resized = false;
  for (int i = 0; i < 100 && !resized; ++i) {
    for (const auto& item : fake().posted(true)) {
      resized = resized || (item.value("event", "") == "window-resized" &&
                            item["payload"] == base::Json{{"width", 900}, {"height", 650}});
    }
    if (!resized) fake().wait("post ", static_cast<int>(fake().lines("post ").size()) + 1, 200);
  }
  EXPECT_TRUE(resized) << fake().log();

  // A DPI change moves the window to the rectangle Windows suggests, and the web view with it.
  RECT suggested{10, 10, 10 + 960 + 2 * border_x, 10 + 700 + border_bottom};
  SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_TRUE(contains(fake().lines("bounds "), "0 4 960 700")) << fake().log();

  // Maximized: no resize strip, the web view fills the window.
  ShowWindow(w, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  GetClientRect(w, &client);
  EXPECT_TRUE(contains(fake().lines("bounds "),
                       "0 0 " + std::to_string(client.right) + " " + std::to_string(client.bottom)))
      << fake().log();
  EXPECT_EQ(hit(500, 1), HTCLIENT);
}

TEST_F(WebView2Backend, TheTitleBarsCommandsDriveTheWindow) {
  Running app;
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  const std::string t = token();
  const wchar_t* ours = L"http://tovrin.localhost/";
  int posts = 0;
  auto send = [&](int id, const char* cmd) {
    fake().message(ours, call(t, id, cmd, R"({"label":"main"})").c_str());
    posts = fake().wait("post ", posts + 1, kWait);
  };
  send(1, "plugin:window|toggle_maximize");
  EXPECT_TRUE(IsZoomed(w));
  send(2, "plugin:window|is_maximized");
  send(3, "plugin:window|internal_toggle_maximize");
  EXPECT_FALSE(IsZoomed(w));
  send(4, "plugin:window|minimize");
  EXPECT_TRUE(IsIconic(w));
  EXPECT_TRUE(IsWindowVisible(w));
  const auto items = fake().posted();
  bool answered = false;
  for (const auto& item : items)
    answered = answered || (item.value("reply", 0) == 2 && item["value"] == true);
  EXPECT_TRUE(answered) << fake().log();

  // Closing the window ends the app (its answer has no page left to go to).
  fake().message(ours, call(t, 5, "plugin:window|close", R"({"label":"main"})").c_str());
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(fake().lines("Close").size(), 1u);
}

// Minimized, the web view is told it is hidden (it stops drawing; the page's document.hidden is
// true) until the window is restored.
TEST_F(WebView2Backend, AMinimizedWindowsWebViewIsHiddenUntilRestored) {
  Running app;
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_EQ(fake().lines("visible "), (std::vector<std::string>{"1", "0"})) << fake().log();
  // Moved or resized while minimized, it stays hidden.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(w, SW_RESTORE);
  ShowWindow(w, SW_MAXIMIZE);
  ShowWindow(w, SW_MINIMIZE);
  ShowWindow(w, SW_RESTORE);
  EXPECT_EQ(fake().lines("visible "), (std::vector<std::string>{"1", "0", "1", "0", "1"}))
      << fake().log();
}

TEST_F(WebView2Backend, AMinimizedStartStaysOnTheTaskbarAndClosingEndsTheApp) {
  Running app({.minimized = true});
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  ASSERT_NE(w, nullptr);
  SendMessageW(w, WM_NULL, 0, 0);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_TRUE(IsWindowVisible(w));
  // Hidden to the web view from the minimize on, until the window is restored.
  EXPECT_EQ(fake().lines("visible ").back(), "0") << fake().log();
  SendMessageW(w, WM_NULL, 0, 0);
  EXPECT_EQ(fake().lines("visible ").back(), "0") << fake().log();
  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(app.window(), nullptr);
}

TEST_F(WebView2Backend, AnOlderRuntimeWithoutTheNewerInterfacesStillWorks) {
  fake().set("old_runtime", 1);
  Running app;
  ASSERT_TRUE(app.loaded());
  EXPECT_TRUE(fake().lines("background ").empty());
  EXPECT_FALSE(contains(fake().lines("setting "), "AreBrowserAcceleratorKeysEnabled 0"));
  EXPECT_EQ(fake().key(VK_F5, 0), 1);  // the key handler stands in
}

// Every failure is told by its cause; only a missing or old runtime points to the download.
TEST_F(WebView2Backend, EveryStartFailureTellsTheUserWhyAndEndsBeforeTheSetupHook) {
  const std::string download = "https://developer.microsoft.com/microsoft-edge/webview2/";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* opening;  // the message's first words after "Tovrin "
    const char* detail;
    bool to_download;
  };
  const Case cases[] = {
      {"no runtime in the override folder",
       [] { SetEnvironmentVariableW(kOverride, win::to_wide(kRuntimes + "/none").c_str()); },
       "needs the Microsoft Edge WebView2 Runtime to show its window, and cannot use it",
       "no WebView2 Runtime in the folder", true},
      {"too old", [] { SetEnvironmentVariableW(kOverride, win::to_wide(kOld).c_str()); },
       "needs the Microsoft Edge WebView2 Runtime to show its window, and the one on this PC is "
       "too old",
       "is version 85.0.564.44, older than 86.0.622.0", true},
      {"the profile folder is denied", [] { fake().set("entry_hr", E_ACCESSDENIED); },
       "cannot show its window: Windows denied access to the folder",
       "the web view runtime refused to start (error 0x80070005)", false},
      {"the disk is full",
       [] { fake().set("environment_hr", HRESULT_FROM_WIN32(ERROR_DISK_FULL)); },
       "cannot show its window: the disk that holds its data is full",
       "the web view runtime failed to start (error 0x80070070)", false},
      {"the environment fails twice", [] { fake().set("environment_hr", E_FAIL); },
       "cannot show its window: the Microsoft Edge WebView2 Runtime did not start",
       "the web view runtime failed to start (error 0x80004005)", false},
      {"the web view fails twice", [] { fake().set("controller_hr", E_OUTOFMEMORY); },
       "cannot show its window: the Microsoft Edge WebView2 Runtime did not start",
       "the web view could not be created (error 0x8007000e)", false},
  };
  for (const auto& c : cases) {
    fake().reset();
    SetEnvironmentVariableW(kOverride, win::to_wide(kCurrent).c_str());
    c.arrange();
    Running app;
    EXPECT_EQ(app.finish(), 1) << c.name;
    EXPECT_FALSE(app.hook_ran()) << c.name;
    EXPECT_EQ(app.window(), nullptr) << c.name;
    const auto errors = app.errors();
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_TRUE(errors[0].starts_with(std::string("Tovrin|Tovrin ") + c.opening)) << errors[0];
    EXPECT_EQ(errors[0].find(download) != std::string::npos, c.to_download) << errors[0];
    const auto details = errors[0].find("\n\nDetails: ");
    ASSERT_NE(details, std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.detail, details), std::string::npos) << c.name << ": " << errors[0];
  }
}

// The runtime asks for one more try from a fresh environment after a failed creation, except when
// the profile is in use with other settings.
TEST_F(WebView2Backend, AFailedCreationIsTriedOnceMoreFromAFreshEnvironment) {
  struct Case {
    const char* name;
    const char* what;
    HRESULT code;
    int failures;
    bool loads;
    std::size_t environments;  // created, successfully or not
  };
  const Case cases[] = {
      {"environment fails once", "environment", E_FAIL, 1, true, 2},
      {"web view fails once", "controller", E_FAIL, 1, true, 2},
      {"entry point refuses once", "entry", E_UNEXPECTED, -1, false, 2},
      {"profile in use with other settings", "controller", HRESULT_FROM_WIN32(ERROR_INVALID_STATE),
       1, false, 1},
  };
  for (const auto& c : cases) {
    fake().reset();
    SetEnvironmentVariableW(kOverride, win::to_wide(kCurrent).c_str());
    fake().set((std::string(c.what) + "_hr").c_str(), c.code);
    if (std::string(c.what) != "entry")
      fake().set((std::string(c.what) + "_failures").c_str(), c.failures);
    Running app;
    if (c.loads) {
      ASSERT_TRUE(app.loaded()) << c.name << "\n" << fake().log();
      EXPECT_TRUE(app.errors().empty()) << c.name;
      EXPECT_EQ(fake().lines("document "),
                std::vector<std::string>{"http://tovrin.localhost/index.html scripts=1"})
          << c.name;
    } else {
      EXPECT_EQ(app.finish(), 1) << c.name;
      EXPECT_EQ(app.errors().size(), 1u) << c.name;
    }
    EXPECT_EQ(fake().lines("entry ").size(), c.environments) << c.name << "\n" << fake().log();
  }
}

// Closing the window while its web view is made: the runtime answers E_ABORT, and the app ends
// as closing it ends it, without a word.
TEST_F(WebView2Backend, ClosingTheWindowWhileTheWebViewIsMadeEndsQuietly) {
  fake().set("hold_controller", 1);
  Running app;
  ASSERT_EQ(fake().wait("CreateCoreWebView2Controller", 1, kWait), 1);
  HWND w = app.window();
  ASSERT_NE(w, nullptr);
  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.finish(), 0);
  EXPECT_TRUE(app.errors().empty()) << app.errors()[0];
  EXPECT_FALSE(app.hook_ran());
  EXPECT_EQ(fake().lines("controller aborted").size(), 1u) << fake().log();
  EXPECT_EQ(fake().lines("entry ").size(), 1u) << fake().log();
  EXPECT_EQ(app.window(), nullptr);
}

// Activation hands the keyboard to the page, after the system's own handling; so does the frame
// getting the focus. A window activated minimized leaves it.
TEST_F(WebView2Backend, TheKeyboardGoesToThePageWheneverTheWindowGetsIt) {
  Running app;
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  const auto moves = [] { return fake().lines("MoveFocus ").size(); };
  ShowWindow(w, SW_MINIMIZE);
  const std::size_t minimized = moves();
  SendMessageW(w, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
  SendMessageW(w, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(moves(), minimized) << fake().log();
  ShowWindow(w, SW_RESTORE);
  const std::size_t restored = moves();
  SendMessageW(w, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  EXPECT_EQ(moves(), restored);
  SendMessageW(w, WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), 0);
  EXPECT_GT(moves(), restored);
  const std::size_t activated = moves();
  SendMessageW(w, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(moves(), activated + 1);
  EXPECT_EQ(fake().lines("MoveFocus ").back(), "0");  // programmatic
}

// ---- the installed runtime, found in the registry ----

class InstalledRuntime : public WebView2Backend {
 protected:
  void SetUp() override {
    WebView2Backend::SetUp();
    SetEnvironmentVariableW(kOverride, nullptr);
    remove_all();
  }
  void TearDown() override {
    remove_all();
    WebView2Backend::TearDown();
  }
  static HKEY root_key(runtime::Root r) {
    return r == runtime::Root::machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  }
  static void install(const runtime::Channel& channel, runtime::Root root,
                      const std::string& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(root_key(root), win::to_wide(runtime::client_state_key(channel)).c_str(), 0,
                        nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const std::wstring value = win::to_wide(folder);
    RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  static void remove_all() {
    for (const auto& c : runtime::search_order()) {
      RegDeleteKeyExW(root_key(c.root), win::to_wide(runtime::client_state_key(c.channel)).c_str(),
                      KEY_WOW64_32KEY, 0);
    }
  }
};

TEST_F(InstalledRuntime, EachChannelAndRootInTheThirtyTwoBitView) {
  for (const auto& c : runtime::search_order()) {
    remove_all();
    install(c.channel, c.root, kCurrent);
    auto found = runtime::find_installed_runtime();
    const std::string where =
        std::string(c.channel.name) + " (" + std::string(runtime::root_name(c.root)) + ")";
    ASSERT_TRUE(found) << where << ": " << found.error().text;
    EXPECT_EQ(found->source, where);
    EXPECT_EQ(found->runtime_type, 0);
    EXPECT_EQ(found->version, (runtime::Version{{120, 0, 2210, 91}}));
  }
  // Only the 32-bit view counts: the same key in the 64-bit view is no install.
  remove_all();
  HKEY key = nullptr;
  const std::wstring path = win::to_wide(runtime::client_state_key(runtime::channels()[0]));
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring value = win::to_wide(kCurrent);
  RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  auto none = runtime::find_installed_runtime();
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "no WebView2 Runtime is installed");

  // Too old, then nothing at all.
  install(runtime::channels()[0], runtime::Root::user, kOld);
  auto old = runtime::find_installed_runtime();
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error().text,
            "the installed WebView2 Runtime is version 85.0.564.44, older than 86.0.622.0");
  EXPECT_TRUE(old.error().too_old);
}

TEST_F(InstalledRuntime, ThePerUserStableRuntimeRunsThePage) {
  install(runtime::channels()[0], runtime::Root::user, kCurrent);
  Running app;
  ASSERT_TRUE(app.loaded()) << fake().log();
  EXPECT_TRUE(contains(fake().lines("entry "), "1 0 " + app.webview_folder().string()))
      << fake().log();
  EXPECT_TRUE(contains(fake().lines("loaded "), "http://tovrin.localhost/index.html 200"));
}

TEST_F(InstalledRuntime, NoRuntimeAtAllIsSaidPlainly) {
  Running app;
  EXPECT_EQ(app.finish(), 1);
  ASSERT_EQ(app.errors().size(), 1u);
  EXPECT_NE(app.errors()[0].find("Details: no WebView2 Runtime is installed"), std::string::npos)
      << app.errors()[0];
}

}  // namespace
}  // namespace tovrin::webhost
