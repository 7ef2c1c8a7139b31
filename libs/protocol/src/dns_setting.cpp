/*
 * Converts DNS settings (an adapter name with its IPv4 servers) between JSON and DnsSetting. Text
 * goes through read_json into a JsonValue tree, and a base::Json tree is first rebuilt as one by
 * from_base_json, so both kinds of input meet the same MemberReader rules and messages. The member
 * reader is built without a text, so its faults carry no position. Writing builds an OrderedJson
 * object with "adapter" before "servers", and parse_name_servers reads a loose list of addresses
 * from plain text.
 */
#include "tovrin/protocol/dns_setting.hpp"

#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/protocol/member_reader.hpp"

namespace tovrin::protocol {
namespace {

// Rebuilds a base::Json value as the reader would have read it. A signed integer of zero or more
// becomes unsigned_integer, as parse_number makes any number without a minus, so 5 reads as
// unsigned_integer from either tree and -5 as integer. Object members keep the order items()
// yields, and no end position is set.
JsonValue from_base_json(const base::Json& value) {
  JsonValue out;
  switch (value.type()) {
    case base::Json::value_t::boolean:
      out.type = JsonValue::Type::boolean;
      out.boolean = value.get<bool>();
      break;
    case base::Json::value_t::number_integer:
      if (value.get<std::int64_t>() < 0) {
        out.type = JsonValue::Type::integer;
        out.integer = value.get<std::int64_t>();
      } else {
        out.type = JsonValue::Type::unsigned_integer;
        out.unsigned_integer = value.get<std::uint64_t>();
      }
      break;
    case base::Json::value_t::number_unsigned:
      out.type = JsonValue::Type::unsigned_integer;
      out.unsigned_integer = value.get<std::uint64_t>();
      break;
    case base::Json::value_t::number_float:
      out.type = JsonValue::Type::floating;
      out.floating = value.get<double>();
      break;
    case base::Json::value_t::string:
      out.type = JsonValue::Type::string;
      out.string = value.get<std::string>();
      break;
    case base::Json::value_t::array:
      out.type = JsonValue::Type::array;
      for (const auto& item : value) out.array.push_back(from_base_json(item));
      break;
    case base::Json::value_t::object:
      out.type = JsonValue::Type::object;
      for (const auto& [key, item] : value.items())
        out.object.push_back({key, from_base_json(item)});
      break;
    // Any other kind, null among them, keeps the default-constructed JsonValue, which is also what
    // the reader returns for null.
    default:
      break;
  }
  return out;
}

}  // namespace

std::string dns_setting_unknown_field(std::string_view key) {
  return base::unknown_field(key, base::expected_names({"adapter", "servers"}));
}

// Both fields are required and unknown keys are refused, so the lambda is only called for
// "adapter" or "servers", and anything not "adapter" is the server list. Each server must be a
// string that base::parse_ipv4 accepts; the first one that is not ends the read. Servers keep
// their text order.
std::expected<DnsSetting, std::string> dns_setting_from_value(const JsonValue& value) {
  static constexpr Field kFields[] = {{"adapter"}, {"servers"}};
  DnsSetting out;
  TOVRIN_TRY_VOID(MemberReader().read_object(
      value, "struct DnsSetting", kFields, MemberReader::Unknown::refuse,
      [&](std::string_view key, const JsonValue& item) -> std::expected<void, std::string> {
        if (key == "adapter") return read_into(item, out.adapter);
        if (item.type != JsonValue::Type::array) {
          return std::unexpected(invalid_type(item, "a sequence"));
        }
        for (const auto& server : item.array) {
          if (server.type != JsonValue::Type::string) {
            return std::unexpected(invalid_type(server, "IPv4 address"));
          }
          auto address = base::parse_ipv4(server.string);
          if (!address) return std::unexpected("invalid IPv4 address syntax");
          out.servers.push_back(*address);
        }
        return {};
      }));
  return out;
}

std::expected<std::vector<DnsSetting>, std::string> dns_settings_from_value(
    const JsonValue& value) {
  if (value.type != JsonValue::Type::array)
    return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<DnsSetting> out;
  out.reserve(value.array.size());
  for (const auto& item : value.array) {
    // The first setting that fails ends the whole list with its message, and no partial list is
    // returned.
    TOVRIN_TRY(setting, dns_setting_from_value(item));
    out.push_back(std::move(*setting));
  }
  return out;
}

std::expected<std::vector<DnsSetting>, std::string> dns_settings_from_json(
    const base::Json& value) {
  return dns_settings_from_value(from_base_json(value));
}

std::expected<DnsSetting, std::string> dns_setting_from_text(std::string_view text) {
  TOVRIN_TRY(value, read_json(text));
  return dns_setting_from_value(*value);
}

std::expected<std::vector<DnsSetting>, std::string> dns_settings_from_text(std::string_view text) {
  TOVRIN_TRY(value, read_json(text));
  return dns_settings_from_value(*value);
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

std::vector<base::Ipv4> parse_name_servers(std::string_view text) {
  std::vector<base::Ipv4> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find_first_of(", \r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (auto address = base::parse_ipv4(base::trim_ascii(text.substr(start, end - start)))) {
      out.push_back(*address);
    }
    // When no separator remains, end is text.size(), so start passes it and the loop stops. Empty
    // text makes one pass over one empty piece.
    start = end + 1;
  }
  return out;
}

}  // namespace tovrin::protocol
