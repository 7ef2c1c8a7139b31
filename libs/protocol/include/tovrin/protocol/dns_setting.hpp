#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/base/ipv4.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/protocol/json_reader.hpp"

namespace tovrin::protocol {

// One network adapter's IPv4 DNS servers; an empty list means the adapter takes its servers
// automatically. JSON form: {"adapter": text, "servers": [dotted IPv4 text, ...]}.
struct DnsSetting {
  std::string adapter;
  std::vector<base::Ipv4> servers;
  friend bool operator==(const DnsSetting&, const DnsSetting&) = default;
};

// The public resolvers that use_public_dns sets: 1.1.1.1, then 8.8.8.8.
inline constexpr std::array<base::Ipv4, 2> kPublicDns{{{{1, 1, 1, 1}}, {{8, 8, 8, 8}}}};

// The reader's message for a key other than adapter and servers.
std::string dns_setting_unknown_field(std::string_view key);

// Strict readers: exactly the keys "adapter" (text) and "servers" (list of dotted IPv4 texts).
// A missing key, an unknown key, a key given twice, a wrong type or a server that is not dotted
// IPv4 is refused with the reader's message; members are judged in text order. A key given twice
// is caught by every reader but the one of base::Json (a parsed base::Json can no longer hold it).
[[nodiscard]] std::expected<DnsSetting, std::string> dns_setting_from_value(const JsonValue& value);
[[nodiscard]] std::expected<std::vector<DnsSetting>, std::string> dns_settings_from_value(
    const JsonValue& value);
[[nodiscard]] std::expected<std::vector<DnsSetting>, std::string> dns_settings_from_json(
    const base::Json& value);
[[nodiscard]] std::expected<DnsSetting, std::string> dns_setting_from_text(std::string_view text);
[[nodiscard]] std::expected<std::vector<DnsSetting>, std::string> dns_settings_from_text(
    std::string_view text);

// The static IPv4 DNS servers of an adapter's NameServer registry value, in order, all of them:
// the text is cut at commas, blanks and line breaks, and the pieces that are not dotted IPv4
// (IPv6 addresses, empty pieces) are skipped. The service and the app read the value alike, so
// what the app records before a change is what the service would restore.
std::vector<base::Ipv4> parse_name_servers(std::string_view text);

// {"adapter": ..., "servers": [...]} in that order.
base::OrderedJson dns_setting_to_json(const DnsSetting& setting);
base::OrderedJson dns_settings_to_json(const std::vector<DnsSetting>& settings);

}  // namespace tovrin::protocol
