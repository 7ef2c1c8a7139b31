// What the window backends share of the page bridge: the script they inject, the check of what
// the page posts, the answers' wire forms, the navigation policy and the request paths they serve.

#include <gtest/gtest.h>

#include <tovrin/webhost/assets.hpp>

#include "bridge.hpp"

namespace tovrin::webhost::detail {
namespace {

// Has no port and no trailing slash; every case below compares URLs against it.
constexpr std::string_view kOrigin = "http://tovrin.localhost";

TEST(Bridge, TheScriptCarriesThisProcesssTokenAndOrigin) {
  const std::string token = random_token();
  // Two calls give different tokens, so each process can hold its own.
  EXPECT_EQ(token.size(), 32u);
  EXPECT_NE(token, random_token());
  const std::string script = bridge_script(token, kOrigin);
  // The token and origin appear as single-quoted string literals, and neither placeholder may
  // remain in the script.
  EXPECT_NE(script.find("'" + token + "'"), std::string::npos);
  EXPECT_NE(script.find("'http://tovrin.localhost'"), std::string::npos);
  EXPECT_EQ(script.find("@TOKEN@"), std::string::npos);
  EXPECT_EQ(script.find("@ORIGIN@"), std::string::npos);
}

TEST(Bridge, OnlyMessagesWithTheTokenCount) {
  const std::string t = "0123456789abcdef0123456789abcdef";
  // A message counts only if it is a JSON object whose token string equals t exactly. A
  // 31-character prefix, a number or a missing token drops it. With the token, an internal field
  // of rendered gives rendered and any other value drops it; without one it is a call.
  const std::pair<std::string, BridgeMessage> cases[] = {
      {R"({"token":")" + t + R"(","id":1,"cmd":"scan","args":{}})", BridgeMessage::call},
      {R"({"token":")" + t + R"(","internal":"rendered"})", BridgeMessage::rendered},
      {R"({"token":")" + t + R"(","internal":"other"})", BridgeMessage::dropped},
      {R"({"token":"wrong","id":1,"cmd":"scan"})", BridgeMessage::dropped},
      {R"({"token":")" + t.substr(0, 31) + R"(","id":1,"cmd":"scan"})", BridgeMessage::dropped},
      {R"({"id":1,"cmd":"scan"})", BridgeMessage::dropped},
      {R"({"token":1,"id":1,"cmd":"scan"})", BridgeMessage::dropped},
      {R"(["token"])", BridgeMessage::dropped},
      // Calls the host cannot read whole still reach it, to be answered with an error.
      {R"({"token":")" + t + R"(","id":1,"cmd":"scan","args":{"a":1,"a":2}})", BridgeMessage::call},
      {R"({"token":")" + t + R"(","id":1,"cmd":"scan","args":["\udc00"]})", BridgeMessage::call},
      {R"({"token":")" + t + "\",\"id\":1,\"cmd\":\"scan\",\"args\":[\"\xc3\"]}",
       BridgeMessage::call},
      {"not json", BridgeMessage::dropped},
      {"", BridgeMessage::dropped},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(classify_bridge_message(text, t), expected) << text;
  }
}

TEST(Bridge, ABatchKeepsItsOrderAndIsAsciiJson) {
  std::vector<PageDelivery> batch;
  // As the expected JSON shows, the fields are kind, event topic, reply id, ok flag and value.
  batch.push_back({PageDelivery::Kind::event, "topic-step", 0, true, base::OrderedJson("disk")});
  base::OrderedJson record = base::OrderedJson::object();
  record["z"] = 1;
  record["a"] = "Привіт </script>\u2028";
  batch.push_back({PageDelivery::Kind::reply, {}, 7, true, record});
  batch.push_back(
      {PageDelivery::Kind::reply, {}, 8, false, base::OrderedJson("journal unavailable")});
  const std::string json = delivery_batch_json(batch);
  for (unsigned char c : json) ASSERT_LT(c, 0x80) << json;
  EXPECT_EQ(
      json,
      R"([{"event":"topic-step","payload":"disk"},)"
      R"({"reply":7,"ok":true,"value":{"z":1,"a":"\u041f\u0440\u0438\u0432\u0456\u0442 </script>\u2028"}},)"
      R"({"reply":8,"ok":false,"value":"journal unavailable"}])");
}

TEST(Bridge, FramesStayAtTheAppsOrigin) {
  // Only http with the origin's host, compared without case and on the default port 80, passes,
  // plus about:blank and about:srcdoc. Refused cases include https, a longer host, the origin
  // inside a path, user info, other schemes and other about pages.
  const std::pair<std::string_view, bool> cases[] = {
      {"http://tovrin.localhost/index.html", true},
      {"http://TOVRIN.localhost/x", true},
      {"http://tovrin.localhost:80/x", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"https://tovrin.localhost/", false},
      {"http://tovrin.localhost.example.com/", false},
      {"http://evil.example/http://tovrin.localhost/", false},
      {"http://user@evil.example/", false},
      {"file:///C:/Windows/win.ini", false},
      {"javascript:alert(1)", false},
      {"data:text/html,hi", false},
      {"about:settings", false},
  };
  for (const auto& [url, allowed] : cases) {
    EXPECT_EQ(navigation_allowed(url, kOrigin), allowed) << url;
  }
}

TEST(Bridge, RequestPathsOfTheAppsOrigin) {
  // The path is what follows the origin, with query and fragment dropped and an empty path read as
  // /. Valid percent escapes are decoded, %2F included, while a bare % or an invalid escape stays
  // literal. Another scheme or host gives nullopt.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"http://tovrin.localhost/", "/"},
      {"http://tovrin.localhost", "/"},
      {"http://tovrin.localhost/index.html", "/index.html"},
      {"http://tovrin.localhost/assets/app.js?v=3#top", "/assets/app.js"},
      {"http://tovrin.localhost?x", "/"},
      {"http://tovrin.localhost/caf%C3%A9%20menu", "/caf\xc3\xa9 menu"},
      {"http://tovrin.localhost/100%", "/100%"},
      {"http://tovrin.localhost/%zz", "/%zz"},
      {"http://tovrin.localhost/a%2Fb", "/a/b"},
      {"https://tovrin.localhost/index.html", std::nullopt},
      {"http://example.com/index.html", std::nullopt},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(request_path(url, kOrigin), path) << url;
}

}  // namespace
}  // namespace tovrin::webhost::detail
