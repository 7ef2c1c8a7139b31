#include "tovrin/protocol/messages.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"

namespace tovrin::protocol {
namespace {

using Fields = std::vector<JsonMember>;
using Type = JsonValue::Type;

using base::duplicate_field;
using base::missing_field;

[[nodiscard]] std::expected<std::string, std::string> text_field(const JsonValue& v) {
  if (v.type != Type::string) return std::unexpected(invalid_type(v, "a string"));
  return v.string;
}

[[nodiscard]] std::expected<std::vector<std::string>, std::string> text_list(const JsonValue& v) {
  if (v.type != Type::array) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : v.array) {
    TOVRIN_TRY(text, text_field(item));
    out.push_back(std::move(*text));
  }
  return out;
}

template <class T>
[[nodiscard]] std::expected<Request, std::string> no_fields(const Fields& fields) {
  if (!fields.empty()) {
    return std::unexpected(base::unknown_field(fields.front().key, ""));
  }
  return Request{T{}};
}

std::expected<Request, std::string> set_machine_startup(const Fields& fields) {
  Request::SetMachineStartup out;
  bool have_name = false;
  bool have_enabled = false;
  for (const auto& [key, value] : fields) {
    if (key == "name") {
      if (have_name) return std::unexpected(duplicate_field(key));
      TOVRIN_TRY(text, text_field(value));
      out.name = std::move(*text);
      have_name = true;
    } else if (key == "enabled") {
      if (have_enabled) return std::unexpected(duplicate_field(key));
      if (value.type != Type::boolean) return std::unexpected(invalid_type(value, "a boolean"));
      out.enabled = value.boolean;
      have_enabled = true;
    } else {
      return std::unexpected(base::unknown_field(key, base::expected_names({"name", "enabled"})));
    }
  }
  if (!have_name) return std::unexpected(missing_field("name"));
  if (!have_enabled) return std::unexpected(missing_field("enabled"));
  return Request{std::move(out)};
}

// A request with the one field `name`, read by `read` into the request as the field comes.
template <class R, class Read>
std::expected<Request, std::string> one_field(const Fields& fields, std::string_view name,
                                              Read read) {
  R out;
  bool have = false;
  for (const auto& [key, value] : fields) {
    if (key != name) return std::unexpected(base::unknown_field(key, base::expected_names({name})));
    if (have) return std::unexpected(duplicate_field(key));
    TOVRIN_TRY_VOID(read(value, out));
    have = true;
  }
  if (!have) return std::unexpected(missing_field(name));
  return Request{std::move(out)};
}

std::expected<Request, std::string> disable_adapters(const Fields& fields) {
  return one_field<Request::DisableAdapters>(
      fields, "names", [](const JsonValue& value, auto& out) -> std::expected<void, std::string> {
        TOVRIN_TRY(names, text_list(value));
        out.names = std::move(*names);
        return {};
      });
}

std::expected<Request, std::string> restore_dns(const Fields& fields) {
  return one_field<Request::RestoreDns>(
      fields, "settings",
      [](const JsonValue& value, auto& out) -> std::expected<void, std::string> {
        TOVRIN_TRY(settings, dns_settings_from_value(value));
        out.settings = std::move(*settings);
        return {};
      });
}

std::expected<Request, std::string> match_request(Op op, const Fields& fields) {
  switch (op) {
    case Op::ping:
      return no_fields<Request::Ping>(fields);
    case Op::set_machine_startup:
      return set_machine_startup(fields);
    case Op::create_restore_point:
      return no_fields<Request::CreateRestorePoint>(fields);
    case Op::enable_adapters:
      return no_fields<Request::EnableAdapters>(fields);
    case Op::disable_adapters:
      return disable_adapters(fields);
    case Op::renew_ip:
      return no_fields<Request::RenewIp>(fields);
    case Op::use_public_dns:
      return no_fields<Request::UsePublicDns>(fields);
    case Op::restore_dns:
      return restore_dns(fields);
  }
  return std::unexpected("unknown operation");
}

bool usable_dns_server(const base::Ipv4& a) {
  bool multicast = a.octets[0] >= 224 && a.octets[0] <= 239;
  bool zero = a == base::Ipv4{{0, 0, 0, 0}};
  bool broadcast = a == base::Ipv4{{255, 255, 255, 255}};
  return !multicast && !zero && !broadcast;
}

[[nodiscard]] std::expected<void, std::string> check_values(const Request& request) {
  if (auto* s = std::get_if<Request::SetMachineStartup>(&request.value)) {
    return validate_startup_entry_name(s->name);
  }
  if (auto* d = std::get_if<Request::DisableAdapters>(&request.value)) {
    return validate_adapter_list(d->names);
  }
  if (auto* r = std::get_if<Request::RestoreDns>(&request.value)) {
    return validate_dns_settings(r->settings);
  }
  return {};
}

base::OrderedJson ok_json(const Response::Ok& ok) {
  base::OrderedJson out = base::OrderedJson::object();
  out["status"] = "ok";
  out["version"] = ok.version;
  if (!ok.names.empty()) out["names"] = ok.names;
  if (!ok.dns.empty()) out["dns"] = dns_settings_to_json(ok.dns);
  return out;
}

[[nodiscard]] std::expected<std::uint32_t, std::string> u32_field(const JsonValue& v) {
  if (v.type == Type::unsigned_integer) {
    if (v.unsigned_integer <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(v.unsigned_integer);
    }
    return std::unexpected(base::invalid_value_text(describe_json_value(v), "u32"));
  }
  if (v.type == Type::integer) {
    return std::unexpected(base::invalid_value_text(describe_json_value(v), "u32"));
  }
  return std::unexpected(invalid_type(v, "u32"));
}

[[nodiscard]] std::expected<Response, std::string> match_ok(const Fields& fields) {
  Response::Ok out;
  bool have_version = false;
  for (const auto& [key, value] : fields) {
    if (key == "version") {
      TOVRIN_TRY(version, u32_field(value));
      out.version = *version;
      have_version = true;
    } else if (key == "names") {
      TOVRIN_TRY(names, text_list(value));
      out.names = std::move(*names);
    } else if (key == "dns") {
      TOVRIN_TRY(dns, dns_settings_from_value(value));
      out.dns = std::move(*dns);
    }
  }
  if (!have_version) return std::unexpected(missing_field("version"));
  return Response{std::move(out)};
}

[[nodiscard]] std::expected<Response, std::string> match_error(const Fields& fields) {
  Response::Error out;
  bool have_kind = false;
  bool have_message = false;
  for (const auto& [key, value] : fields) {
    if (key == "kind") {
      if (value.type != Type::string)
        return std::unexpected(invalid_type(value, "variant identifier"));
      auto kind = base::enum_from_name<ErrorKind>(value.string);
      if (!kind) {
        return std::unexpected(base::unknown_enum_variant<ErrorKind>(value.string));
      }
      out.kind = *kind;
      have_kind = true;
    } else if (key == "message") {
      TOVRIN_TRY(text, text_field(value));
      out.message = std::move(*text);
      have_message = true;
    } else if (key == "names") {
      TOVRIN_TRY(names, text_list(value));
      out.names = std::move(*names);
    } else if (key == "dns") {
      TOVRIN_TRY(dns, dns_settings_from_value(value));
      out.dns = std::move(*dns);
    }
  }
  if (!have_kind) return std::unexpected(missing_field("kind"));
  if (!have_message) return std::unexpected(missing_field("message"));
  return Response{std::move(out)};
}

}  // namespace

std::expected<void, std::string> validate_adapter_name(std::string_view name) {
  auto count = base::scalar_count(name);
  if (count == 0 || count > 256 || base::has_control_char(name) ||
      name.find_first_of("*?[]`'\"$\\/") != std::string_view::npos) {
    return std::unexpected("invalid adapter name");
  }
  return {};
}

std::expected<void, std::string> validate_startup_entry_name(std::string_view name) {
  auto count = base::scalar_count(name);
  if (count == 0 || count > 255 || base::has_control_char(name) ||
      name.find_first_of("/\\") != std::string_view::npos) {
    return std::unexpected("invalid startup entry name");
  }
  return {};
}

std::expected<void, std::string> validate_adapter_list(const std::vector<std::string>& names) {
  if (names.empty() || names.size() > kMaxAdapters) return std::unexpected("invalid adapter list");
  for (const auto& name : names) {
    TOVRIN_TRY_VOID(validate_adapter_name(name));
  }
  return {};
}

std::expected<void, std::string> validate_dns_settings(const std::vector<DnsSetting>& settings) {
  if (settings.empty() || settings.size() > kMaxAdapters) {
    return std::unexpected("invalid DNS list");
  }
  for (const auto& setting : settings) {
    TOVRIN_TRY_VOID(validate_adapter_name(setting.adapter));
    if (setting.servers.size() > kMaxDnsServers ||
        !std::all_of(setting.servers.begin(), setting.servers.end(), usable_dns_server)) {
      return std::unexpected("invalid DNS servers");
    }
  }
  return {};
}

std::expected<Request, std::string> parse_request(std::string_view line) {
  if (line.size() > kLineLimit) return std::unexpected("request too large");
  constexpr auto& ops = base::EnumNames<Op>::names;
  JsonReader reader(line);
  TOVRIN_TRY(tagged, reader.tagged_object("op", ops, "internally tagged enum Request"));
  TOVRIN_TRY(request, match_request(static_cast<Op>(tagged->variant), tagged->fields));
  TOVRIN_TRY_VOID(reader.end());
  TOVRIN_TRY_VOID(check_values(*request));
  return request;
}

std::string write_request(const Request& request) {
  base::OrderedJson out = base::OrderedJson::object();
  out["op"] = base::enum_name(request.op());
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, Request::SetMachineStartup>) {
          out["name"] = r.name;
          out["enabled"] = r.enabled;
        } else if constexpr (std::is_same_v<T, Request::DisableAdapters>) {
          out["names"] = r.names;
        } else if constexpr (std::is_same_v<T, Request::RestoreDns>) {
          out["settings"] = dns_settings_to_json(r.settings);
        }
      },
      request.value);
  return base::to_compact_text(out) + '\n';
}

namespace {

std::string error_line(const Response::Error& error, std::string_view message) {
  base::OrderedJson out = base::OrderedJson::object();
  out["status"] = "error";
  out["kind"] = base::enum_name(error.kind);
  out["message"] = message;
  if (!error.names.empty()) out["names"] = error.names;
  if (!error.dns.empty()) out["dns"] = dns_settings_to_json(error.dns);
  return base::to_compact_text(out) + '\n';
}

// Bytes a character takes inside a JSON string as the writer escapes it.
std::size_t escaped_size(const base::DecodedChar& c) {
  if (c.value == '"' || c.value == '\\') return 2;
  if (c.value == '\b' || c.value == '\f' || c.value == '\n' ||
      c.value == '\r' || c.value == '\t') {
    return 2;
  }
  if (c.value < 0x20) return 6;
  return c.length;
}

// The longest start of `text` (valid UTF-8) whose escaped form takes at most `room` bytes.
std::string_view escaped_prefix(std::string_view text, std::size_t room) {
  std::size_t pos = 0;
  std::size_t used = 0;
  while (pos < text.size()) {
    auto c = base::decode_utf8(text, pos);
    if (!c) break;
    used += escaped_size(*c);
    if (used > room) break;
    pos += c->length;
  }
  return text.substr(0, pos);
}

}  // namespace

std::string write_response(const Response& response) {
  if (const auto* ok = std::get_if<Response::Ok>(&response.value)) {
    return base::to_compact_text(ok_json(*ok)) + '\n';
  }
  const auto& error = std::get<Response::Error>(response.value);
  std::string message = base::utf8_lossy(error.message);
  std::string line = error_line(error, message);
  if (line.size() <= kLineLimit) return line;
  // The message gives way: what was left changed is what the app must not lose.
  constexpr std::string_view kCut = "\u2026";
  std::size_t fixed = error_line(error, "").size() + kCut.size();
  std::size_t room = fixed < kLineLimit ? kLineLimit - fixed : 0;
  return error_line(error, std::string(escaped_prefix(message, room)) + std::string(kCut));
}

std::expected<Response, std::string> parse_response(std::string_view bytes) {
  static constexpr std::array<std::string_view, 2> statuses{"ok", "error"};
  JsonReader reader(bytes);
  TOVRIN_TRY(tagged, reader.tagged_object("status", statuses, "internally tagged enum Response"));
  // A repeated key is refused whether or not the reader knows it.
  for (std::size_t i = 0; i < tagged->fields.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (tagged->fields[i].key == tagged->fields[j].key) {
        return std::unexpected(duplicate_field(tagged->fields[i].key));
      }
    }
  }
  TOVRIN_TRY(response,
             tagged->variant == 0 ? match_ok(tagged->fields) : match_error(tagged->fields));
  TOVRIN_TRY_VOID(reader.end());
  return response;
}

}  // namespace tovrin::protocol
