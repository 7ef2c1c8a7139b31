/*
 * Prepares and checks what crosses between host and page. The embedded bridge script gets the
 * token and origin filled in. A posted text is read strictly and, failing that, leniently, then
 * classified by its token. Answers go back as ASCII-only JSON, either one script per delivery or
 * one JSON array per batch.
 */
#include "bridge.hpp"

#include <fmt/format.h>

#include <random>

#include <tovrin/base/unicode.hpp>
#include <tovrin/webhost/permissions.hpp>

namespace tovrin::embedded {
std::string_view webhost_bridge_js();
}

namespace tovrin::webhost::detail {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The UTF-16 code unit of a "\uXXXX" escape at `at`, if one stands there.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
  // Six characters are needed; any non-hex digit among the four means no escape.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

// JSON text with every escaped lone surrogate written as U+FFFD. A backslash stands only inside
// strings in JSON, so each one starts an escape, and the escaped character is skipped with it.
std::string without_lone_surrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    const auto unit = escaped_unit(text, i);
    if (!unit) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    const bool high = *unit >= 0xD800 && *unit <= 0xDBFF;
    const bool low = *unit >= 0xDC00 && *unit <= 0xDFFF;
    if (high) {
      const auto next = escaped_unit(text, i + 6);
      if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    out.append(high || low ? std::string_view("\\ufffd") : text.substr(i, 6));
    i += 6;
  }
  return out;
}

}  // namespace

BridgeText read_bridge_text(std::string_view text) {
  auto strict = base::parse_json_strict(text);
  // A strict reading gives the value and no fault.
  if (strict) return {std::move(*strict), std::nullopt};
  // The lenient reading first replaces bytes that are not UTF-8, then lone surrogates, and keeps
  // the last of duplicate keys.
  auto lenient = base::parse_json(without_lone_surrogates(base::utf8_lossy(text)),
                                  base::DuplicateKeys::keep_last);
  // The strict fault is kept even when the lenient reading succeeds, so the caller answers that
  // call with an error.
  if (!lenient) return {std::nullopt, std::move(strict.error().text)};
  return {std::move(*lenient), std::move(strict.error().text)};
}

std::string random_token() {
  std::random_device rd;
  std::string out;
  // The token is four draws from std::random_device, each formatted as at least eight hex digits.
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
  // Leniently: a call the host cannot carry out still gets its answer.
  auto read = read_bridge_text(text);
  // Unreadable text or JSON that is not an object is dropped.
  if (!read.value || !read.value->is_object()) return BridgeMessage::dropped;
  const base::Json& msg = *read.value;
  auto t = msg.find("token");
  // Only the bridge in our main frame knows the token; anything else is dropped unanswered.
  if (t == msg.end() || !t->is_string() || t->get_ref<const std::string&>() != token) {
    return BridgeMessage::dropped;
  }
  if (auto internal = msg.find("internal"); internal != msg.end()) {
    // Any message with an "internal" key is never a call; only the value "rendered" is kept.
    return *internal == "rendered" ? BridgeMessage::rendered : BridgeMessage::dropped;
  }
  return BridgeMessage::call;
}

std::string js_json(const base::OrderedJson& value) {
  // ensure_ascii escapes every non-ASCII character, and the replace handler substitutes invalid
  // UTF-8 rather than throwing.
  return value.dump(-1, ' ', true, base::OrderedJson::error_handler_t::replace);
}

std::string delivery_script(const PageDelivery& d) {
  constexpr const char* kApi = "window.__TOVRIN_INTERNALS__";
  if (d.kind == PageDelivery::Kind::event) {
    // The "&&" guard makes the script do nothing where the bridge object is missing; event "ready"
    // with payload {"a":1} becomes
    // window.__TOVRIN_INTERNALS__&&window.__TOVRIN_INTERNALS__.__event("ready",{"a":1});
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
      // Events carry "event" and "payload"; replies carry "reply", "ok" and "value".
      batch.push_back({{"event", d.event}, {"payload", d.value}});
    } else {
      batch.push_back({{"reply", d.call_id}, {"ok", d.ok}, {"value", d.value}});
    }
  }
  return js_json(batch);
}

bool navigation_allowed(std::string_view url, std::string_view app_origin) {
  // Besides the app's origin, only the exact URLs "about:blank" and "about:srcdoc" are allowed.
  return origin_of(url) == app_origin || url == "about:blank" || url == "about:srcdoc";
}

}  // namespace tovrin::webhost::detail
