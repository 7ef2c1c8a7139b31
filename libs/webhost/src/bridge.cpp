#include "bridge.hpp"

#include <fmt/format.h>

#include <random>

#include <tovrin/webhost/permissions.hpp>

namespace tovrin::embedded {
std::string_view webhost_bridge_js();
}

namespace tovrin::webhost::detail {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string random_token() {
  std::random_device rd;
  std::string out;
  for (int i = 0; i < 4; ++i) out += fmt::format("{:08x}", rd());
  return out;
}

std::string bridge_script(std::string_view token, std::string_view origin) {
  std::string script(embedded::webhost_bridge_js());
  replace_all(script, "@TOKEN@", token);
  replace_all(script, "@ORIGIN@", origin);
  return script;
}

BridgeMessage classify_bridge_message(std::string_view text, std::string_view token) {
  auto parsed = base::parse_json(text, base::DuplicateKeys::keep_last);
  if (!parsed || !parsed->is_object()) return BridgeMessage::dropped;
  const base::Json& msg = *parsed;
  auto t = msg.find("token");
  // Only the bridge in our main frame knows the token; anything else is dropped unanswered.
  if (t == msg.end() || !t->is_string() || t->get_ref<const std::string&>() != token) {
    return BridgeMessage::dropped;
  }
  if (auto internal = msg.find("internal"); internal != msg.end()) {
    return *internal == "rendered" ? BridgeMessage::rendered : BridgeMessage::dropped;
  }
  return BridgeMessage::call;
}

std::string js_json(const base::OrderedJson& value) {
  return value.dump(-1, ' ', true, base::OrderedJson::error_handler_t::replace);
}

std::string delivery_script(const PageDelivery& d) {
  constexpr const char* kApi = "window.__TOVRIN_INTERNALS__";
  if (d.kind == PageDelivery::Kind::event) {
    return fmt::format("{0}&&{0}.__event({1},{2});", kApi, js_json(base::OrderedJson(d.event)),
                       js_json(d.value));
  }
  return fmt::format("{0}&&{0}.__reply({1},{2},{3});", kApi, d.call_id, d.ok ? "true" : "false",
                     js_json(d.value));
}

std::string delivery_batch_json(std::span<const PageDelivery> deliveries) {
  base::OrderedJson batch = base::OrderedJson::array();
  for (const auto& d : deliveries) {
    if (d.kind == PageDelivery::Kind::event) {
      batch.push_back({{"event", d.event}, {"payload", d.value}});
    } else {
      batch.push_back({{"reply", d.call_id}, {"ok", d.ok}, {"value", d.value}});
    }
  }
  return js_json(batch);
}

bool navigation_allowed(std::string_view url, std::string_view app_origin) {
  return origin_of(url) == app_origin || url == "about:blank" || url == "about:srcdoc";
}

}  // namespace tovrin::webhost::detail
