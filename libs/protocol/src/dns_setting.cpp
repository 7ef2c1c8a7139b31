#include "tovrin/protocol/dns_setting.hpp"

#include <fmt/format.h>

namespace tovrin::protocol {
namespace {

std::string invalid_type(const base::Json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", base::describe_json_value(found), expected);
}

}  // namespace

std::string dns_setting_unknown_field(std::string_view key) {
  return fmt::format("unknown field `{}`, expected `adapter` or `servers`", key);
}

std::expected<DnsSetting, std::string> dns_setting_from_json(const base::Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct DnsSetting"));
  for (const auto& [key, _] : value.items()) {
    if (key != "adapter" && key != "servers") return std::unexpected(dns_setting_unknown_field(key));
  }
  auto adapter = value.find("adapter");
  if (adapter == value.end()) return std::unexpected("missing field `adapter`");
  if (!adapter->is_string()) return std::unexpected(invalid_type(*adapter, "a string"));
  auto servers = value.find("servers");
  if (servers == value.end()) return std::unexpected("missing field `servers`");
  if (!servers->is_array()) return std::unexpected(invalid_type(*servers, "a sequence"));

  DnsSetting out;
  out.adapter = adapter->get<std::string>();
  for (const auto& server : *servers) {
    if (!server.is_string()) return std::unexpected(invalid_type(server, "IPv4 address"));
    auto address = base::parse_ipv4(server.get_ref<const std::string&>());
    if (!address) return std::unexpected("invalid IPv4 address syntax");
    out.servers.push_back(*address);
  }
  return out;
}

std::expected<std::vector<DnsSetting>, std::string> dns_settings_from_json(const base::Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<DnsSetting> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    auto setting = dns_setting_from_json(item);
    if (!setting) return std::unexpected(setting.error());
    out.push_back(std::move(*setting));
  }
  return out;
}

std::expected<DnsSetting, std::string> dns_setting_from_text(std::string_view text) {
  auto value = base::parse_json_strict(text);
  if (!value) return std::unexpected(value.error().text);
  return dns_setting_from_json(*value);
}

std::expected<std::vector<DnsSetting>, std::string> dns_settings_from_text(std::string_view text) {
  auto value = base::parse_json_strict(text);
  if (!value) return std::unexpected(value.error().text);
  return dns_settings_from_json(*value);
}

base::OrderedJson dns_setting_to_json(const DnsSetting& setting) {
  base::OrderedJson out = base::OrderedJson::object();
  out["adapter"] = setting.adapter;
  auto servers = base::OrderedJson::array();
  for (const auto& server : setting.servers) servers.push_back(base::format_ipv4(server));
  out["servers"] = std::move(servers);
  return out;
}

base::OrderedJson dns_settings_to_json(const std::vector<DnsSetting>& settings) {
  auto out = base::OrderedJson::array();
  for (const auto& setting : settings) out.push_back(dns_setting_to_json(setting));
  return out;
}

}  // namespace tovrin::protocol
