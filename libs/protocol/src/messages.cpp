/*
 * Parses and writes the line-based JSON messages of the protocol. parse_request refuses over-long
 * lines, reads an object tagged by "op", and hands its members to a per-operation reader built on
 * MemberReader that refuses unknown keys. It then requires that nothing trails the object, and
 * only after that checks the values with CheckValues. write_request and write_response give
 * compact JSON ended by a newline; an error response that would pass kLineLimit gets its message
 * cut short behind an ellipsis. parse_response accepts "ok" or "error" objects, refuses any
 * repeated key first, and passes over unknown keys so that newer replies still read.
 */
#include "tovrin/protocol/messages.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/protocol/member_reader.hpp"

namespace tovrin::protocol {
namespace {

using Fields = std::vector<JsonMember>;
using Type = JsonValue::Type;

using Unknown = MemberReader::Unknown;
using Done = std::expected<void, std::string>;

// An empty field table with Unknown::refuse turns any member into an unknown-field error; the
// callback only returns success.
template <class T>
[[nodiscard]] std::expected<Request, std::string> no_fields(const Fields& fields) {
  TOVRIN_TRY_VOID(MemberReader().read(fields, 0, {}, Unknown::refuse,
                                      [](std::string_view, const JsonValue&) { return Done(); }));
  return Request{T{}};
}

std::expected<Request, std::string> set_machine_startup(const Fields& fields) {
  // The callback sends "name" to the string reader and every other key to the boolean reader, so
  // it relies on unknown keys being refused.
  static constexpr Field kFields[] = {{"name"}, {"enabled"}};
  Request::SetMachineStartup out;
  TOVRIN_TRY_VOID(MemberReader().read(fields, 0, kFields, Unknown::refuse,
                                      [&](std::string_view key, const JsonValue& value) -> Done {
                                        if (key == "name") return read_into(value, out.name);
                                        return read_into(value, out.enabled);
                                      }));
  return Request{std::move(out)};
}

// A request with the one field `name`, read by `read` into the request.
template <class R, class Read>
std::expected<Request, std::string> one_field(const Fields& fields, std::string_view name,
                                              Read read) {
  R out;
  // The table is a local array that lives only through the read call, and name must outlive that
  // call.
  const Field field[] = {{name}};
  TOVRIN_TRY_VOID(MemberReader().read(
      fields, 0, field, Unknown::refuse,
      [&](std::string_view, const JsonValue& value) { return read(value, out); }));
  return Request{std::move(out)};
}

std::expected<Request, std::string> disable_adapters(const Fields& fields) {
  return one_field<Request::DisableAdapters>(
      fields, "names",
      [](const JsonValue& value, auto& out) -> Done { return read_into(value, out.names); });
}

std::expected<Request, std::string> restore_dns(const Fields& fields) {
  return one_field<Request::RestoreDns>(fields, "settings",
                                        [](const JsonValue& value, auto& out) -> Done {
                                          // Only the shape of the settings list is read here;
                                          // adapter names and server addresses are checked later,
                                          // in check_values.
                                          TOVRIN_TRY(settings, dns_settings_from_value(value));
                                          out.settings = std::move(*settings);
                                          return {};
                                        });
}

// Each case hands the members to the reader for that operation; an Op value outside the listed
// enumerators falls out of the switch to the error below.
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

// The rules each kind's values must pass; one overload per kind, so a new kind does not compile
// until it says what it checks.
struct CheckValues {
  using Checked = std::expected<void, std::string>;
  Checked operator()(const Request::Ping&) const { return {}; }
  Checked operator()(const Request::SetMachineStartup& s) const {
    return validate_startup_entry_name(s.name);
  }
  Checked operator()(const Request::CreateRestorePoint&) const { return {}; }
  Checked operator()(const Request::EnableAdapters&) const { return {}; }
  Checked operator()(const Request::DisableAdapters& d) const {
    return validate_adapter_list(d.names);
  }
  Checked operator()(const Request::RenewIp&) const { return {}; }
  Checked operator()(const Request::UsePublicDns&) const { return {}; }
  Checked operator()(const Request::RestoreDns& r) const {
    return validate_dns_settings(r.settings);
  }
};

// Runs on an already parsed request, so a bad value fails with the validator's plain text and no
// line or column.
[[nodiscard]] std::expected<void, std::string> check_values(const Request& request) {
  return std::visit(CheckValues{}, request.value);
}

base::OrderedJson ok_json(const Response::Ok& ok) {
  base::OrderedJson out = base::OrderedJson::object();
  out["status"] = "ok";
  out["version"] = ok.version;
  // Empty names and dns are left out of the object, and match_ok reads their absence as empty
  // lists.
  if (!ok.names.empty()) out["names"] = ok.names;
  if (!ok.dns.empty()) out["dns"] = dns_settings_to_json(ok.dns);
  return out;
}

// A negative integer such as -1 and an unsigned value above 4294967295 are both invalid values;
// every other type, e.g. a string, is an invalid type.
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

// The names and DNS settings a reply carries for what was left changed.
Done read_left_changed(std::string_view key, const JsonValue& value,
                       std::vector<std::string>& names, std::vector<DnsSetting>& dns) {
  // Every key other than "names" is read as DNS settings; both callers pass only "names" or "dns"
  // here.
  if (key == "names") {
    TOVRIN_TRY_VOID(read_into(value, names));
  } else {
    TOVRIN_TRY(settings, dns_settings_from_value(value));
    dns = std::move(*settings);
  }
  return {};
}

// Unknown keys of a reply are passed over: a newer service may say more.
[[nodiscard]] std::expected<Response, std::string> match_ok(const Fields& fields) {
  // The false marks names and dns as not required, so only version must be present.
  static constexpr Field kFields[] = {{"version"}, {"names", false}, {"dns", false}};
  Response::Ok out;
  TOVRIN_TRY_VOID(MemberReader().read(fields, 0, kFields, Unknown::skip,
                                      [&](std::string_view key, const JsonValue& value) -> Done {
                                        if (key != "version")
                                          return read_left_changed(key, value, out.names, out.dns);
                                        TOVRIN_TRY(version, u32_field(value));
                                        out.version = *version;
                                        return {};
                                      }));
  return Response{std::move(out)};
}

[[nodiscard]] std::expected<Response, std::string> match_error(const Fields& fields) {
  static constexpr Field kFields[] = {{"kind"}, {"message"}, {"names", false}, {"dns", false}};
  Response::Error out;
  TOVRIN_TRY_VOID(MemberReader().read(
      fields, 0, kFields, Unknown::skip, [&](std::string_view key, const JsonValue& value) -> Done {
        if (key == "kind") {
          if (value.type != Type::string) {
            // A kind that is a string but not a known ErrorKind name fails with the
            // unknown-variant text instead.
            return std::unexpected(invalid_type(value, "variant identifier"));
          }
          auto kind = base::enum_from_name<ErrorKind>(value.string);
          if (!kind) return std::unexpected(base::unknown_enum_variant<ErrorKind>(value.string));
          out.kind = *kind;
          return {};
        }
        if (key == "message") return read_into(value, out.message);
        return read_left_changed(key, value, out.names, out.dns);
      }));
  return Response{std::move(out)};
}

}  // namespace

std::expected<void, std::string> validate_adapter_name(std::string_view name) {
  // scalar_count counts code points, not bytes, so the limit of 256 is in characters; glob, quote,
  // shell and path characters are refused along with controls.
  auto count = base::scalar_count(name);
  if (count == 0 || count > 256 || base::has_control_char(name) ||
      name.find_first_of("*?[]`'\"$\\/") != std::string_view::npos) {
    return std::unexpected("invalid adapter name");
  }
  return {};
}

std::expected<void, std::string> validate_startup_entry_name(std::string_view name) {
  auto count = base::scalar_count(name);
  // The limit is 255 characters here, and of the punctuation only the two slashes are refused.
  if (count == 0 || count > 255 || base::has_control_char(name) ||
      name.find_first_of("/\\") != std::string_view::npos) {
    return std::unexpected("invalid startup entry name");
  }
  return {};
}

std::expected<void, std::string> validate_adapter_list(const std::vector<std::string>& names) {
  // An empty list fails just as one longer than kMaxAdapters does.
  if (names.empty() || names.size() > kMaxAdapters) return std::unexpected("invalid adapter list");
  for (const auto& name : names) {
    TOVRIN_TRY_VOID(validate_adapter_name(name));
  }
  return {};
}

std::expected<void, std::string> validate_dns_settings(const std::vector<DnsSetting>& settings) {
  // Each entry needs a valid adapter name and at most kMaxDnsServers usable servers; an empty
  // server list passes both tests.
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
  // Length is checked before any JSON is read, so an over-long line costs no parsing.
  if (line.size() > kLineLimit) return std::unexpected("request too large");
  constexpr auto& ops = base::EnumNames<Op>::names;
  JsonReader reader(line);
  // The variant index follows the order of EnumNames<Op>::names, and the cast below takes it as an
  // Op.
  TOVRIN_TRY(tagged, reader.tagged_object("op", ops, "internally tagged enum Request"));
  TOVRIN_TRY(request, match_request(static_cast<Op>(tagged->variant), tagged->fields));
  // The trailing-text check comes after the members are matched, so a member fault is reported
  // before trailing characters.
  TOVRIN_TRY_VOID(reader.end());
  TOVRIN_TRY_VOID(check_values(*request));
  return request;
}

std::string write_request(const Request& request) {
  base::OrderedJson out = base::OrderedJson::object();
  // op is written first; the visit then adds only the fields of kinds that have any, and the other
  // kinds stay as op alone.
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
  // The trailing newline ends the message as one line, the unit LineReader collects.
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
  if (c.value == '\b' || c.value == '\f' || c.value == '\n' || c.value == '\r' || c.value == '\t') {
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
    // Stops at the first byte that does not decode, keeping only the text before it.
    if (!c) break;
    used += escaped_size(*c);
    // With room 4, "ab\"c" costs 1, 2 and then 4 after the quote, so "ab\"" is kept; c would make
    // 5 and is dropped.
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
  // The lossy conversion makes the message valid UTF-8 before it is measured and cut.
  std::string message = base::utf8_lossy(error.message);
  std::string line = error_line(error, message);
  if (line.size() <= kLineLimit) return line;
  // The message gives way: what was left changed is what the app must not lose.
  constexpr std::string_view kCut = "\u2026";
  // fixed is the line with an empty message plus the ellipsis bytes; if the empty-message line is
  // 100 bytes, fixed is 103 and the message may take kLineLimit - 103 escaped bytes.
  std::size_t fixed = error_line(error, "").size() + kCut.size();
  // When fixed reaches the limit, room is 0 and the line carries only the ellipsis, still longer
  // than kLineLimit.
  std::size_t room = fixed < kLineLimit ? kLineLimit - fixed : 0;
  return error_line(error, std::string(escaped_prefix(message, room)) + std::string(kCut));
}

std::expected<Response, std::string> parse_response(std::string_view bytes) {
  // Index 0 of this array is "ok" and 1 is "error", which is how the variant chooses match_ok or
  // match_error below.
  static constexpr std::array<std::string_view, 2> statuses{"ok", "error"};
  JsonReader reader(bytes);
  TOVRIN_TRY(tagged, reader.tagged_object("status", statuses, "internally tagged enum Response"));
  // A repeated key is refused, known or not, before any value is judged.
  TOVRIN_TRY_VOID(MemberReader().refuse_repeats(tagged->fields));
  TOVRIN_TRY(response,
             tagged->variant == 0 ? match_ok(tagged->fields) : match_error(tagged->fields));
  // The end check follows matching, so any text after the object fails even when its members were
  // fine.
  TOVRIN_TRY_VOID(reader.end());
  return response;
}

}  // namespace tovrin::protocol
