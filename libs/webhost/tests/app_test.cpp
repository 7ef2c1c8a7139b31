/*
 * Tests the app layer through HeadlessHost. Each test builds a Builder with setup hooks, invoke
 * handlers or plug-ins, starts a host on a test context, and sends commands as the page would. It
 * then checks the replies and the ordered deliveries the page received. Together the tests pin
 * down ordering, which thread runs what, calls that settle only once, the exact rejection texts,
 * checks on window and origin, malformed input, the state registry, window and event commands, the
 * stored language, the opener's scope, exit codes and the configurations Builder refuses.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <tovrin/webhost/folders.hpp>
#include <tovrin/webhost/headless.hpp>
#include <tovrin/webhost/plugins.hpp>

#include "portable/dialog_language.hpp"
#include "test_context.hpp"
#include "tovrin/testing/test_env.hpp"

namespace tovrin::webhost {
namespace {

using base::Json;

// Reports the start error as a test failure and returns the started host.
std::unique_ptr<HeadlessHost> start(Builder builder, Context context = test_context()) {
  auto host = HeadlessHost::start(std::move(builder), std::move(context));
  if (!host) ADD_FAILURE() << host.error();
  return std::move(*host);
}

// Keeps only the reply deliveries, in page order, so tests can compare the order of answers with
// the order of sends.
std::vector<std::uint64_t> reply_ids(const std::vector<PageDelivery>& page) {
  std::vector<std::uint64_t> ids;
  for (const auto& d : page) {
    if (d.kind == PageDelivery::Kind::reply) ids.push_back(d.call_id);
  }
  return ids;
}

// Used only as a type key for app.manage and app.state.
struct Marker {
  int value;
};

// The hook signals that it has entered, then blocks until release, so the three sends land while
// setup is still running. Every reply must still be 7, a value the hook registers only after it
// unblocks. This proves commands wait for setup to finish and are handled, and answered, in the
// order a, b, c.
TEST(HeadlessApp, CommandsSentDuringTheSetupHookWaitForItAndKeepTheirOrder) {
  test_support::Latch hook_entered(1), release(1);
  std::mutex mu;
  std::vector<std::string> handled;
  Builder b;
  b.setup([&](App& app) {
    hook_entered.count_down();
    release.wait();
    app.manage(std::make_shared<Marker>(Marker{7}));
  });
  b.invoke_handler([&](App& app, Invocation& call) {
    {
      std::lock_guard lock(mu);
      handled.push_back(call.command);
    }
    auto marker = app.state<Marker>();
    call.resolver.resolve(marker ? marker->value : -1);
    return true;
  });
  // Passing false lets start return while the hook is blocked. Waiting here could never end,
  // because release is counted down only after start returns.
  auto started = HeadlessHost::start(std::move(b), test_context(), /*wait_for_setup=*/false);
  ASSERT_TRUE(started) << started.error();
  auto& host = **started;
  hook_entered.wait();
  const auto a = host.send("a"), bb = host.send("b"), c = host.send("c");
  release.count_down();

  for (auto id : {a, bb, c}) {
    const auto r = host.wait_reply(id);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, 7);  // every command saw the state the hook registered
  }
  EXPECT_EQ(handled, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(reply_ids(host.page()), (std::vector<std::uint64_t>{a, bb, c}));
}

// Each job emits 300 progress events from a spawned job and then resolves with its tag. On the
// page the two jobs' events may interleave, but each job's events must arrive with i running from
// 0 to 299, and its reply must come after its last event.
TEST(HeadlessApp, EventsAJobEmitsReachThePageBeforeItsResult) {
  constexpr int kEvents = 300;
  Builder b;
  b.invoke_handler([](App& app, Invocation& call) {
    if (call.command != "job") return false;
    const std::string tag = call.args.at("tag");
    app.spawn([app, tag, r = std::move(call.resolver)]() mutable {
      for (int i = 0; i < kEvents; ++i) app.emit("progress", Json{{"tag", tag}, {"i", i}});
      r.resolve(tag);
    });
    return true;
  });
  auto host = start(std::move(b));
  const auto x = host->send("job", {{"tag", "x"}});
  const auto y = host->send("job", {{"tag", "y"}});
  host->wait_reply(x);
  host->wait_reply(y);

  // next counts the events seen so far for each tag, and replied marks the tags whose result has
  // arrived. Every delivery that is not an event is a reply whose value is its tag.
  std::map<std::string, int> next;
  std::map<std::string, bool> replied;
  for (const auto& d : host->page()) {
    if (d.kind == PageDelivery::Kind::event) {
      const std::string tag = d.value.at("tag");
      EXPECT_FALSE(replied[tag]) << "event after the result of job " << tag;
      EXPECT_EQ(d.value.at("i"), next[tag]++) << "job " << tag << " out of order";
    } else {
      const std::string tag = d.value;
      EXPECT_EQ(next[tag], kEvents) << "result of job " << tag << " before its events";
      replied[tag] = true;
    }
  }
}

// The record's keys are inserted as steps, problem, demo, which is not sorted order. The dumps
// must keep that insertion order, both at the top level and inside the step object, through emit
// and through resolve.
TEST(HeadlessApp, RecordsReachThePageWithTheirKeysInFieldOrder) {
  // Field order as records write it: not ascending, at both levels.
  base::OrderedJson record = base::OrderedJson::object();
  record["steps"] =
      base::OrderedJson::array({base::OrderedJson{{"step", "adapter"}, {"state", "ok"}}});
  record["problem"] = nullptr;
  record["demo"] = true;
  Builder b;
  b.invoke_handler([&](App& app, Invocation& call) {
    app.spawn([app, record, r = std::move(call.resolver)]() mutable {
      app.emit("network-step", record["steps"][0]);
      r.resolve(record);
    });
    return true;
  });
  auto host = start(std::move(b));
  const auto reply = host->invoke("network_check");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value.dump(),
            R"({"steps":[{"step":"adapter","state":"ok"}],"problem":null,"demo":true})");
  const auto page = host->page();
  // The job emits before it resolves, so the event is the first delivery on the page.
  ASSERT_EQ(page.front().kind, PageDelivery::Kind::event);
  EXPECT_EQ(page.front().value.dump(), R"({"step":"adapter","state":"ok"})");
}

TEST(HeadlessApp, SynchronousCommandsRunOnTheUiThreadAndJobsOffIt) {
  Builder b;
  b.invoke_handler([](App& app, Invocation& call) {
    // This is read in the handler at call time; the spawned job reads it again from its own
    // thread.
    const bool ui = app.on_ui_thread();
    app.spawn([app, ui, r = std::move(call.resolver)]() mutable {
      r.resolve(Json{{"handler", ui}, {"job", app.on_ui_thread()}});
    });
    return true;
  });
  auto host = start(std::move(b));
  const auto r = host->invoke("where");
  EXPECT_EQ(r.value, (Json{{"handler", true}, {"job", false}}));
}

// "twice": the first resolve wins with 1, and the later resolve and reject are ignored. "moved":
// the rejection from the moved-to resolver counts. "dropped": the handler returns true without
// settling, and the host still rejects the call with a fixed text. Each of the three calls gets
// exactly one reply.
TEST(HeadlessApp, ACallSettlesExactlyOnce) {
  Builder b;
  b.invoke_handler([](App&, Invocation& call) {
    if (call.command == "twice") {
      call.resolver.resolve(1);
      call.resolver.resolve(2);
      call.resolver.reject("late");
    } else if (call.command == "moved") {
      Resolver r = std::move(call.resolver);
      r.reject("first");
      call.resolver.resolve(3);  // the moved-from resolver settles nothing
    }
    // "dropped": handled, never settled
    return true;
  });
  auto host = start(std::move(b));
  EXPECT_EQ(host->invoke("twice").value, 1);
  const auto moved = host->invoke("moved");
  EXPECT_FALSE(moved.ok);
  EXPECT_EQ(moved.value, "first");
  const auto dropped = host->invoke("dropped");
  EXPECT_FALSE(dropped.ok);
  EXPECT_EQ(dropped.value, "command dropped ended without an answer");
  EXPECT_EQ(reply_ids(host->page()).size(), 3u);
}

// The case table checks each rejection text. Lookup is case-sensitive, so "Scan" is not found
// while "scan" works. Window commands are rejected as not allowed, whether or not they exist. A
// handler that throws is rejected with "failed: " followed by the exception's message.
TEST(HeadlessApp, UnknownRefusedAndFailingCommandsAreRejectedWithText) {
  Builder b;
  b.invoke_handler([](App&, Invocation& call) {
    if (call.command == "boom") throw std::runtime_error("bad");
    if (call.command != "scan") return false;
    call.resolver.resolve(nullptr);
    return true;
  });
  // A plug-in that grants a command it then does not have.
  struct Ghost final : Plugin {
    std::string_view name() const override { return "ghost"; }
    bool handle(App&, Invocation&) override { return false; }
    void grant(Capability& capability) const override {
      capability.commands.push_back("plugin:ghost|x");
    }
  };
  b.plugin(std::make_unique<Ghost>());
  auto host = start(std::move(b), test_context());

  const std::pair<std::string, std::string> cases[] = {
      {"nope", "command nope not found"},
      {"Scan", "command Scan not found"},
      {"plugin:window|set_title", "command plugin:window|set_title not allowed"},
      {"plugin:ghost|x", "command plugin:ghost|x not found"},
      {"plugin:window|fly", "command plugin:window|fly not allowed"},
      {"boom", "command boom failed: bad"},
  };
  for (const auto& [command, text] : cases) {
    const auto r = host->invoke(command);
    EXPECT_FALSE(r.ok) << command;
    EXPECT_EQ(r.value, text) << command;
  }
  // A real command still succeeds after all of the rejections above.
  EXPECT_TRUE(host->invoke("scan").ok);
}

// A call from a foreign origin and a call from the second window are both rejected before the
// handler, with texts naming the origin or the window. A main-window sub-frame call gets no reply
// at all. Only the final scan reaches the handler.
TEST(HeadlessApp, CallsFromOtherPagesNeverReachTheHandler) {
  std::atomic<int> handled{0};
  Builder b;
  b.invoke_handler([&](App&, Invocation& call) {
    ++handled;
    call.resolver.resolve(nullptr);
    return true;
  });
  auto context = test_context();
  context.windows.push_back(WindowConfig{.label = "second", .title = "x"});
  auto host = start(std::move(b), std::move(context));

  const auto remote =
      host->send_from({"main", true, "https://evil.example"}, "scan", Json::object());
  EXPECT_EQ(host->wait_reply(remote).value,
            "command scan not allowed from origin https://evil.example");
  const auto other =
      host->send_from({"second", true, "tovrin://localhost"}, "scan", Json::object());
  // The reply to the second window's call is waited for on that window's page, not on main's.
  EXPECT_EQ(host->wait_reply(other, "second").value,
            "command scan not allowed on window \"second\"");
  // A sub-frame's call gets no answer at all: its id would name another call of the main frame.
  const auto sub = host->send_from({"main", false, "tovrin://localhost"}, "scan", Json::object());
  const auto after = host->send("scan");
  EXPECT_TRUE(host->wait_reply(after).ok);
  // page() holds main's deliveries, so the only replies there are the foreign-origin rejection and
  // the final scan; the second window's reply and the silent sub-frame call are absent.
  EXPECT_EQ(reply_ids(host->page()), (std::vector<std::uint64_t>{remote, after}));
  // The unanswered sub-frame call got its own id, so the reply to after cannot be taken for an
  // answer to it.
  EXPECT_NE(sub, after);
  EXPECT_EQ(handled, 1);
}

// A handler that answers every command "pong" and counts the calls that reached it.
Builder counting_pong(std::atomic<int>& handled) {
  Builder b;
  b.invoke_handler([&handled](App&, Invocation& call) {
    ++handled;
    call.resolver.resolve("pong");
    return true;
  });
  return b;
}

// None of these texts yields a usable id: one is not JSON, one is not an object, one has no id,
// one id is negative, one is fractional, and one has text after the object. All are dropped
// without a reply, and ping still works afterwards.
TEST(HeadlessApp, MalformedMessagesWithoutAnIdAreDroppedAndTheHostGoesOn) {
  std::atomic<int> handled{0};
  auto host = start(counting_pong(handled));
  const Sender page{"main", true, "tovrin://localhost"};
  for (const char* text : {"not json", "[]", "{\"cmd\":\"x\"}", "{\"id\":-1,\"cmd\":\"x\"}",
                           "{\"id\":1.5,\"cmd\":\"x\"}", "{\"id\":6,\"cmd\":\"x\"} trailing"}) {
    host->send_text(page, text);
  }
  EXPECT_EQ(host->invoke("ping").value, "pong");
  EXPECT_EQ(reply_ids(host->page()).size(), 1u);
  EXPECT_EQ(handled, 1);
}

// A call whose text the host cannot read whole is never carried out, but whenever its id can be
// read it is answered, so the page's promise settles instead of waiting for ever.
TEST(HeadlessApp, AnUnreadableCallIsAnsweredWithAnError) {
  std::atomic<int> handled{0};
  auto host = start(counting_pong(handled));
  const Sender page{"main", true, "tovrin://localhost"};
  // Each case has a readable non-negative integer id but text the host refuses: bad UTF-8,
  // surrogates encoded as UTF-8 or escaped without their pair, a duplicate key, or a command that
  // is not a string. Each gets an "invalid message: " rejection under its own id, and the handler
  // is never called.
  const struct {
    const char* what;
    std::string text;
    std::uint64_t id;
  } cases[] = {
      {"invalid UTF-8", "{\"id\":11,\"cmd\":\"x\",\"args\":{\"name\":\"a\xff\xfe\"}}", 11},
      {"a surrogate in UTF-8 form", "{\"id\":12,\"cmd\":\"x\",\"args\":{\"n\":\"\xed\xa0\x80\"}}",
       12},
      {"a duplicate key", R"({"id":13,"cmd":"x","args":{"a":1,"a":2}})", 13},
      {"a lone high surrogate", R"({"id":14,"cmd":"x","args":{"name":"\ud800"}})", 14},
      {"a lone low surrogate in a key", R"({"id":15,"cmd":"x","args":{"\udc00":1}})", 15},
      {"a high surrogate before another escape", R"({"id":16,"cmd":"x","args":["\ud800\n"]})", 16},
      {"a command that is no text", R"({"id":17,"cmd":5})", 17},
  };
  for (const auto& c : cases) {
    host->send_text(page, c.text);
    const auto reply = host->wait_reply(c.id);
    EXPECT_FALSE(reply.ok) << c.what;
    EXPECT_TRUE(reply.value.is_string() &&
                reply.value.get<std::string>().starts_with("invalid message: "))
        << c.what << ": " << reply.value.dump();
  }
  // A sound pair of surrogates is text like any other.
  host->send_text(page, R"({"id":18,"cmd":"x","args":{"name":"\ud83d\ude00"}})");
  // The well-formed surrogate pair reaches the handler, which is why handled ends at exactly 1.
  EXPECT_TRUE(host->wait_reply(18).ok);
  EXPECT_EQ(handled, 1);
}

// manage accepts only the first value of each type, so the second int is refused and state<int>
// stays 1. A type that was never registered yields null.
TEST(HeadlessApp, StateRegistryKeepsTheFirstValueOfEachType) {
  std::vector<bool> registered;
  Builder b;
  b.setup([&](App& app) {
    registered.push_back(app.manage(std::make_shared<int>(1)));
    registered.push_back(app.manage(std::make_shared<int>(2)));
    registered.push_back(app.manage(std::make_shared<std::string>("s")));
  });
  b.invoke_handler([](App& app, Invocation& call) {
    app.spawn([app, r = std::move(call.resolver)]() mutable {
      r.resolve(Json{{"int", *app.state<int>()},
                     {"string", *app.state<std::string>()},
                     {"double", app.state<double>() == nullptr}});
    });
    return true;
  });
  auto host = start(std::move(b));
  EXPECT_EQ(registered, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(host->invoke("read").value, (Json{{"double", true}, {"int", 1}, {"string", "s"}}));
}

// The hook finds window main and minimizes it, and the host's window state still shows it
// minimized once start returns. The second part renames the only window, so the hook's lookup of
// main comes back empty and setup carries on.
TEST(HeadlessApp, SetupHookFindsWindowMainAndMinimizesIt) {
  bool minimized_in_hook = false;
  Builder b;
  b.setup([&](App& app) {
    auto w = app.window("main");
    // A failed ASSERT here returns only from the lambda, not from the test.
    ASSERT_TRUE(w);
    w->minimize();
    minimized_in_hook = w->is_minimized();
  });
  auto host = start(std::move(b));
  EXPECT_TRUE(minimized_in_hook);
  const auto s = host->window_state();
  EXPECT_TRUE(s.minimized);
  EXPECT_EQ(s.width, 1120);
  EXPECT_EQ(s.height, 720);

  // Without a window "main" the hook finds none and goes on.
  bool looked = false;
  Builder b2;
  b2.setup([&](App& app) {
    looked = true;
    EXPECT_FALSE(app.window("main"));
  });
  auto context = test_context();
  context.windows[0].label = "other";
  auto host2 = start(std::move(b2), std::move(context));
  EXPECT_TRUE(looked);
}

// minimize and toggle_maximize name main explicitly. internal_toggle_maximize and start_dragging
// take no label, and their effect shows up on main, the window these calls are sent from. The
// second maximize toggle undoes the first.
TEST(HeadlessApp, WindowCommandsFromThePage) {
  auto host = start(Builder());
  const Json main{{"label", "main"}};
  EXPECT_TRUE(host->invoke("plugin:window|minimize", main).ok);
  EXPECT_TRUE(host->window_state().minimized);

  EXPECT_TRUE(host->invoke("plugin:window|toggle_maximize", main).ok);
  EXPECT_EQ(host->invoke("plugin:window|is_maximized", main).value, true);
  EXPECT_TRUE(host->invoke("plugin:window|internal_toggle_maximize", Json::object()).ok);
  EXPECT_EQ(host->invoke("plugin:window|is_maximized", main).value, false);

  EXPECT_TRUE(host->invoke("plugin:window|start_dragging", Json::object()).ok);
  EXPECT_EQ(host->window_state().drags, 1);

  // An unknown label and a label of the wrong type get different texts; the type error names both
  // the argument and the command.
  EXPECT_EQ(host->invoke("plugin:window|minimize", {{"label", "ghost"}}).value,
            "window not found: ghost");
  EXPECT_EQ(host->invoke("plugin:window|minimize", {{"label", 3}}).value,
            "invalid args `label` for command `plugin:window|minimize`");

  // This is sent without waiting for a reply. Closing the only window ends the loop, and wait_exit
  // returns its exit code, 0.
  host->send("plugin:window|close", main);
  EXPECT_EQ(host->wait_exit(), 0);  // the last window closed ends the loop
}

// The page says its language; the host keeps it in the application data folder for its own
// dialogs at the next start, and refuses anything but the two languages it has texts for.
TEST(HeadlessApp, ThePagesLanguageIsKeptForTheHostsDialogs) {
  // Pointing data_base at a fresh temporary folder keeps the stored language apart from other
  // runs.
  test_support::TempDir dir("webhost-language-");
  auto context = test_context();
  context.data_base = dir.path();
  auto host = start(Builder(), context);
  const auto app_data = resolve_folders(context)->app_data;

  EXPECT_EQ(host->invoke("plugin:window|set_language", {{"language", "uk"}}).value, nullptr);
  EXPECT_EQ(detail::read_page_language(app_data), detail::Language::uk);
  EXPECT_EQ(host->invoke("plugin:window|set_language", {{"language", "en"}}).value, nullptr);
  EXPECT_EQ(detail::read_page_language(app_data), detail::Language::en);

  // An unsupported language, a number and a missing field all get the same invalid-args text. None
  // of them overwrites the stored en.
  for (const Json& args : {Json{{"language", "de"}}, Json{{"language", 1}}, Json::object()}) {
    const auto answer = host->invoke("plugin:window|set_language", args);
    EXPECT_FALSE(answer.ok) << args.dump();
    EXPECT_EQ(answer.value, "invalid args `language` for command `plugin:window|set_language`");
  }
  EXPECT_EQ(detail::read_page_language(app_data), detail::Language::en);
}

TEST(HeadlessApp, DoubleClickDoesNotMaximizeAFixedSizeWindow) {
  auto context = test_context();
  context.windows[0].resizable = false;
  auto host = start(Builder(), std::move(context));
  // On a fixed-size window the double-click toggle still answers ok, but it leaves the window
  // unmaximized.
  EXPECT_TRUE(host->invoke("plugin:window|internal_toggle_maximize", Json::object()).ok);
  EXPECT_FALSE(host->window_state().maximized);
}

TEST(HeadlessApp, ResizingEmitsWindowResized) {
  auto host = start(Builder());
  host->resize(1000, 700);
  // wait_page waits until the page has something. Exactly one delivery must arrive: the event
  // carrying the new size.
  const auto page = host->wait_page([](const auto& p) { return !p.empty(); });
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].kind, PageDelivery::Kind::event);
  EXPECT_EQ(page[0].event, "window-resized");
  EXPECT_EQ(page[0].value, (Json{{"width", 1000}, {"height", 700}}));
}

// Two listeners on the same event receive different ids, and unlisten accepts one of them by
// eventId. When handler or event is missing, the error names the missing field.
TEST(HeadlessApp, EventListenHandsOutIdsAndChecksItsArguments) {
  auto host = start(Builder());
  const auto first = host->invoke("plugin:event|listen", {{"event", "scan-step"}, {"handler", 4}});
  const auto second = host->invoke("plugin:event|listen", {{"event", "scan-step"}, {"handler", 5}});
  ASSERT_TRUE(first.ok);
  EXPECT_NE(first.value, second.value);
  EXPECT_TRUE(
      host->invoke("plugin:event|unlisten", {{"event", "scan-step"}, {"eventId", first.value}}).ok);
  EXPECT_EQ(host->invoke("plugin:event|listen", {{"event", "scan-step"}}).value,
            "invalid args `handler` for command `plugin:event|listen`");
  EXPECT_EQ(host->invoke("plugin:event|listen", {{"handler", 1}}).value,
            "invalid args `event` for command `plugin:event|listen`");
}

// The launcher records every URL it is asked to open and fails for any URL containing "broken", so
// that failure's text comes back as the rejection. A file URL is outside the opener's scope and
// never reaches the launcher. Among navigations, only the app's own scheme and host are allowed.
// The refused https navigation is handed to the launcher, while the mailto and foreign-host
// navigations are refused without opening anything.
TEST(HeadlessApp, OpenerOpensScopedAddressesAndRefusedNavigations) {
  std::mutex mu;
  std::vector<std::string> opened;
  Builder b;
  b.plugin(
      opener_plugin({.launch = [&](const std::string& url) -> std::expected<void, std::string> {
        std::lock_guard lock(mu);
        opened.push_back(url);
        if (url.find("broken") != std::string::npos)
          return std::unexpected("could not open " + url);
        return {};
      }}));
  auto host = start(std::move(b));

  EXPECT_TRUE(host->invoke("plugin:opener|open_url", {{"url", "https://example.com/a"}}).ok);
  EXPECT_EQ(host->invoke("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}).value,
            "url file:///etc/passwd not allowed by the opener's scope");
  EXPECT_EQ(host->invoke("plugin:opener|open_url", {{"url", "https://broken.example"}}).value,
            "could not open https://broken.example");

  EXPECT_TRUE(host->navigate("tovrin://localhost/settings"));
  EXPECT_FALSE(host->navigate("https://example.com/away"));
  EXPECT_FALSE(host->navigate("mailto:someone@example.com"));
  EXPECT_FALSE(host->navigate("tovrin://elsewhere/"));
  // Taken before reading opened, the same way the launcher takes it before writing.
  std::lock_guard lock(mu);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a", "https://broken.example",
                                              "https://example.com/away"}));
}

TEST(HeadlessApp, ExitEndsTheLoopWithItsCode) {
  Builder b;
  b.invoke_handler([](App& app, Invocation& call) {
    // The job resolves first and then asks for exit 3, which is the code wait_exit must return.
    app.spawn([app, r = std::move(call.resolver)]() mutable {
      r.resolve(nullptr);
      app.exit(3);
    });
    return true;
  });
  auto host = start(std::move(b));
  host->send("quit");
  EXPECT_EQ(host->wait_exit(), 3);
}

// Its setup always fails, which makes the host's start fail with a text naming the plug-in and
// quoting its error.
class FailingPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "failing"; }
  std::expected<void, std::string> setup(App&) override { return std::unexpected("no device"); }
  bool handle(App&, Invocation&) override { return false; }
};

// Each block checks one refusal and its exact text: a plug-in name registered twice, a plug-in
// whose setup fails, a duplicated window label, and build without a backend.
TEST(Builder, RefusesBrokenConfigurations) {
  {
    Builder b;
    b.plugin(opener_plugin()).plugin(opener_plugin());
    EXPECT_EQ(HeadlessHost::start(std::move(b), test_context()).error(),
              "plug-in opener registered twice");
  }
  {
    Builder b;
    b.plugin(std::make_unique<FailingPlugin>());
    EXPECT_EQ(HeadlessHost::start(std::move(b), test_context()).error(),
              "plug-in failing failed to start: no device");
  }
  {
    auto context = test_context();
    // Copying window 0 repeats its label, main.
    context.windows.push_back(context.windows[0]);
    EXPECT_EQ(HeadlessHost::start(Builder(), std::move(context)).error(),
              "window label main configured twice");
  }
  EXPECT_EQ(Builder().build(test_context(), nullptr).error(), "no backend to run the application");
}

// The three plug-ins log their names as their setup runs, so the log shows setup in registration
// order. The host's event plug-in, which the test never registered, still answers afterwards.
TEST(Builder, PluginsAreSetUpInRegistrationOrderAfterTheHostsOwn) {
  struct Recording final : public Plugin {
    Recording(std::string n, std::vector<std::string>& log) : name_(std::move(n)), log_(log) {}
    std::string_view name() const override { return name_; }
    std::expected<void, std::string> setup(App&) override {
      log_.push_back(name_);
      return {};
    }
    bool handle(App&, Invocation&) override { return false; }
    std::string name_;
    std::vector<std::string>& log_;
  };
  std::vector<std::string> log;
  Builder b;
  b.plugin(std::make_unique<Recording>("opener", log))
      .plugin(std::make_unique<Recording>("notification", log))
      .plugin(std::make_unique<Recording>("autostart", log));
  auto host = start(std::move(b));
  EXPECT_EQ(log, (std::vector<std::string>{"opener", "notification", "autostart"}));
  // The host's own event plug-in still answers.
  EXPECT_TRUE(host->invoke("plugin:event|listen", {{"event", "e"}, {"handler", 1}}).ok);
}

}  // namespace
}  // namespace tovrin::webhost
