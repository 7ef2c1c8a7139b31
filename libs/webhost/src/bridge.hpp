#pragma once

// What every window backend shares of the page bridge (bridge.js): the script with this
// process's token, the check of what the page posts, the answers' wire forms, and the navigation
// policy.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tovrin/base/json.hpp>
#include <tovrin/webhost/backend.hpp>

namespace tovrin::webhost::detail {

// 128 random bits in hex: the token only our bridge knows.
std::string random_token();

// bridge.js with the token and the app's origin ("http://tovrin.localhost") filled in.
std::string bridge_script(std::string_view token, std::string_view origin);

// A text the page posted, as the host reads it. The value is read as leniently as it takes to
// learn which call it is: bytes that are not UTF-8 and lone surrogates read as U+FFFD, and a key
// given twice as its last value. `fault` says why the strict reading refused it; such a call is
// answered with an error, never carried out.
struct BridgeText {
  std::optional<base::Json> value;  // nothing when even the lenient reading finds no JSON
  std::optional<std::string> fault;
};
BridgeText read_bridge_text(std::string_view text);

// One message a page posted: a command call for the host, the bridge's own "rendered" notice, or
// something to drop unanswered (not our bridge's JSON, or without this process's token).
enum class BridgeMessage { dropped, rendered, call };
BridgeMessage classify_bridge_message(std::string_view text, std::string_view token);

// ASCII-only JSON, so that it is a valid JavaScript expression whatever the strings hold.
std::string js_json(const base::OrderedJson& value);

// The script that hands one delivery to the page (evaluated in its main frame).
std::string delivery_script(const PageDelivery& delivery);
// A batch of deliveries as the one JSON array the WebView2 channel posts.
std::string delivery_batch_json(std::span<const PageDelivery> deliveries);

// Whether a frame of the app's window may load `url`: the app's own origin, or an empty frame.
bool navigation_allowed(std::string_view url, std::string_view app_origin);

}  // namespace tovrin::webhost::detail
