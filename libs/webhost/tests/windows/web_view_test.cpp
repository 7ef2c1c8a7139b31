// The WebView2 backend's web view under Wine: the served files, the message gate, delivery
// order, the bridge in place before the page, the navigation policy, keys and permissions.

#include "backend_fixture.hpp"

namespace tovrin::webhost {
namespace {

using WebView = WebView2Backend;

TEST_F(WebView, ServesThePagesFilesAndNothingElse) {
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

TEST_F(WebView, OnlyTheMainFrameOfOurOriginWithTheTokenIsAnswered) {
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

TEST_F(WebView, EventsAJobEmitsArriveBeforeItsResult) {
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

TEST_F(WebView, TheBridgeIsInPlaceBeforeThePageLoads) {
  Running app;
  ASSERT_TRUE(app.loaded()) << fake().log();
  EXPECT_EQ(fake().lines("document "),
            std::vector<std::string>{"http://tovrin.localhost/index.html scripts=1"})
      << fake().log();
  const std::string log = fake().log();
  EXPECT_LT(log.find("script added ok"), log.find("Navigate ")) << log;
  EXPECT_EQ(app.errors(), std::vector<std::string>{});
}

TEST_F(WebView, ABridgeTheWebViewDoesNotTakeFailsTheStart) {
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

TEST_F(WebView, NavigationStaysAtOurOriginAndUserLinksGoToTheOpener) {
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

TEST_F(WebView, KeysPermissionsAndProcessFailures) {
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

}  // namespace
}  // namespace tovrin::webhost
