/*
 * Tests the command gate and origin reduction. Each table row builds a fresh capability from the
 * plug-ins' grants and passes it to check_command with the app origin, a sender, a command name
 * and its JSON arguments. The verdict either holds a value or an error text, and that text must
 * match the row exactly, with an empty expected text meaning allowed. The rows cover who may send
 * (window, frame, origin), which plug-in commands are granted, and the opener's URL scope.
 * origin_of is tested separately against a list of addresses.
 */
#include <gtest/gtest.h>

#include <tovrin/webhost/permissions.hpp>
#include <tovrin/webhost/plugins.hpp>

#include "host.hpp"

namespace tovrin::webhost {
namespace {

using base::Json;

constexpr std::string_view kOrigin = "tovrin://localhost";

// One table row; what is also turned into the test name, so rows must stay distinct after the name
// mapping below.
struct GateCase {
  const char* what;
  // Brace-initialised in the rows as {window label, top-level frame flag, origin}: "second" is
  // refused by window, false by sub-frame, the third field by origin.
  Sender sender;
  std::string command;
  Json args;
  std::string refusal;  // empty: allowed
};

// The sender that every allowed row uses: the top-level frame of window "main" at kOrigin, the
// only window app_capability grants.
Sender page() {
  return {"main", true, std::string(kOrigin)};
}

// What the app's page is granted: window "main", with the host's own plug-ins and the three the
// app registers.
Capability app_capability() {
  // The capability starts with window "main" and no commands; each plug-in adds its own grants in
  // the loop below.
  Capability capability{.windows = {"main"}};
  std::unique_ptr<Plugin> plugins[] = {detail::make_event_plugin(), detail::make_window_plugin(),
                                       opener_plugin(), notification_plugin(), autostart_plugin()};
  // Every plug-in writes into the same capability, so the result is the union of all five grants.
  for (const auto& p : plugins) p->grant(capability);
  return capability;
}

class Gate : public testing::TestWithParam<GateCase> {};

TEST_P(Gate, AllowsOrRefuses) {
  const auto& c = GetParam();
  // The capability is rebuilt for each row, so no row can see grants left by another.
  const auto verdict = check_command(app_capability(), kOrigin, c.sender, c.command, c.args);
  if (c.refusal.empty()) {
    // The streamed error() is only evaluated when the expectation fails, that is when the verdict
    // holds an error, so it names the rule that refused.
    EXPECT_TRUE(verdict.has_value()) << verdict.error();
  } else {
    // ASSERT rather than EXPECT, so error() is never read from a verdict that holds a value.
    ASSERT_FALSE(verdict.has_value());
    // Whole texts are compared, so any change of wording in check_command must be made in these
    // rows too.
    EXPECT_EQ(verdict.error(), c.refusal);
  }
}

// The sender rules hold even for a granted command: "plugin:window|close" from a remote origin is
// refused by origin, and an empty origin prints as "(none)". Command names match case-sensitively
// ("plugin:Window|close" is refused). In the opener rows the scheme is matched without regard to
// case, a leading blank makes the URL fail the scope, and a missing or non-string url gives the
// invalid-args text instead.
INSTANTIATE_TEST_SUITE_P(
    Table, Gate,
    testing::Values(
        // The application's commands need no grant, only the right sender.
        GateCase{"app command", page(), "scan", Json::object(), ""},
        GateCase{"app command any name", page(), "topic_check", {{"topic", "disk"}}, ""},
        GateCase{"other window",
                 {"second", true, "tovrin://localhost"},
                 "scan",
                 Json::object(),
                 "command scan not allowed on window \"second\""},
        GateCase{"sub-frame",
                 {"main", false, "tovrin://localhost"},
                 "history",
                 Json::object(),
                 "command history not allowed from a sub-frame"},
        GateCase{"remote page, app command",
                 {"main", true, "https://evil.example"},
                 "scan",
                 Json::object(),
                 "command scan not allowed from origin https://evil.example"},
        GateCase{"remote page, granted plug-in command",
                 {"main", true, "https://evil.example"},
                 "plugin:window|close",
                 {{"label", "main"}},
                 "command plugin:window|close not allowed from origin https://evil.example"},
        GateCase{"opaque origin",
                 {"main", true, ""},
                 "scan",
                 Json::object(),
                 "command scan not allowed from origin (none)"},
        GateCase{"look-alike host",
                 {"main", true, "tovrin://localhost.evil"},
                 "scan",
                 Json::object(),
                 "command scan not allowed from origin tovrin://localhost.evil"},
        // What the page uses is granted.
        GateCase{"window close", page(), "plugin:window|close", {{"label", "main"}}, ""},
        GateCase{"window minimize", page(), "plugin:window|minimize", {{"label", "main"}}, ""},
        GateCase{"window toggle", page(), "plugin:window|toggle_maximize", Json::object(), ""},
        GateCase{"drag", page(), "plugin:window|start_dragging", Json::object(), ""},
        GateCase{"drag double click", page(), "plugin:window|internal_toggle_maximize",
                 Json::object(), ""},
        GateCase{"is maximized", page(), "plugin:window|is_maximized", Json::object(), ""},
        GateCase{
            "listen", page(), "plugin:event|listen", {{"event", "scan-step"}, {"handler", 1}}, ""},
        GateCase{"unlisten", page(), "plugin:event|unlisten", Json::object(), ""},
        GateCase{"autostart", page(), "plugin:autostart|is_enabled", Json::object(), ""},
        GateCase{"notify", page(), "plugin:notification|notify", Json::object(), ""},
        GateCase{"permission", page(), "plugin:notification|request_permission", Json::object(),
                 ""},
        // Nothing else is.
        GateCase{"set_title",
                 page(),
                 "plugin:window|set_title",
                 {{"title", "x"}},
                 "command plugin:window|set_title not allowed"},
        GateCase{"maximize", page(), "plugin:window|maximize", Json::object(),
                 "command plugin:window|maximize not allowed"},
        GateCase{"notification cancel", page(), "plugin:notification|cancel", Json::object(),
                 "command plugin:notification|cancel not allowed"},
        GateCase{"case differs", page(), "plugin:Window|close", Json::object(),
                 "command plugin:Window|close not allowed"},
        GateCase{"unknown plug-in", page(), "plugin:shell|execute", Json::object(),
                 "command plugin:shell|execute not allowed"},
        // The opener's scope.
        GateCase{
            "https", page(), "plugin:opener|open_url", {{"url", "https://example.com/a?b"}}, ""},
        GateCase{"http", page(), "plugin:opener|open_url", {{"url", "http://example.com"}}, ""},
        GateCase{
            "mailto", page(), "plugin:opener|open_url", {{"url", "mailto:help@tovrin.app"}}, ""},
        GateCase{"tel", page(), "plugin:opener|open_url", {{"url", "tel:+380441234567"}}, ""},
        GateCase{"scheme in capitals",
                 page(),
                 "plugin:opener|open_url",
                 {{"url", "HTTPS://EXAMPLE.COM"}},
                 ""},
        GateCase{"file",
                 page(),
                 "plugin:opener|open_url",
                 {{"url", "file:///etc/passwd"}},
                 "url file:///etc/passwd not allowed by the opener's scope"},
        GateCase{"javascript",
                 page(),
                 "plugin:opener|open_url",
                 {{"url", "javascript:alert(1)"}},
                 "url javascript:alert(1) not allowed by the opener's scope"},
        GateCase{"leading blank",
                 page(),
                 "plugin:opener|open_url",
                 {{"url", " https://x"}},
                 "url  https://x not allowed by the opener's scope"},
        GateCase{"no url", page(), "plugin:opener|open_url", Json::object(),
                 "invalid args `url` for command `plugin:opener|open_url`"},
        GateCase{"url not text",
                 page(),
                 "plugin:opener|open_url",
                 {{"url", 5}},
                 "invalid args `url` for command `plugin:opener|open_url`"}),
    [](const testing::TestParamInfo<GateCase>& test_info) {
      // gtest parameter names may only hold letters, digits and underscores, so every other
      // character becomes '_': "remote page, app command" gives "remote_page__app_command".
      std::string name;
      for (char c : std::string(test_info.param.what)) {
        // Cast to unsigned char first, because std::isalnum is undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

TEST(OriginOf, ReducesAddressesToTheirOrigin) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"tovrin://localhost/index.html", "tovrin://localhost"},
      {"tovrin://localhost", "tovrin://localhost"},
      {"TOVRIN://LocalHost/x?y#z", "tovrin://localhost"},
      {"https://example.com:443/a", "https://example.com"},
      {"http://example.com:80", "http://example.com"},
      {"http://example.com:8080/", "http://example.com:8080"},
      {"http://user:pw@example.com/", "http://example.com"},
      {"tovrin://localhost@evil.example/", "tovrin://evil.example"},
      {"about:blank", ""},
      {"data:text/html,<p>", ""},
      {"", ""},
      {"://x", ""},
  };
  // The streamed url names the address whose origin differed.
  for (const auto& [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

}  // namespace
}  // namespace tovrin::webhost
