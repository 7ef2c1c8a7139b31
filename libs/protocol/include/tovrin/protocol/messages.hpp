#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovrin/base/enum_names.hpp"
#include "tovrin/protocol/dns_setting.hpp"

// The helper service's pipe: one compact JSON line from the app, one back from the service.
namespace tovrin::protocol {

// Bytes of a request line before its line feed; also how much of a reply line the app reads.
inline constexpr std::size_t kLineLimit = 16384;

// The one limit on lists of adapters: the names of disable_adapters and the settings of
// restore_dns. A change whose undo would need a longer list is refused before anything changes
// (by the service, the app's actions and the simulated PC alike), so every change can be undone.
inline constexpr std::size_t kMaxAdapters = 8;
// The one limit on the static DNS servers of one adapter; far above what any real adapter has.
inline constexpr std::size_t kMaxDnsServers = 32;
// The longest restore_dns line the limits allow (names of 256 four-byte characters, servers of
// 15 characters, every quote and separator counted) fits in one line, and so does the reply of
// use_public_dns that carries the same list.
static_assert(40 + kMaxAdapters * (32 + 256 * 4 + kMaxDnsServers * 18) <= kLineLimit);

// The operations, in wire order; the names are the values of "op".
#define TOVRIN_PROTOCOL_OP_LIST(X) \
  X(ping)                          \
  X(set_machine_startup)           \
  X(create_restore_point)          \
  X(enable_adapters)               \
  X(disable_adapters)              \
  X(renew_ip)                      \
  X(use_public_dns)                \
  X(restore_dns)
enum class Op { TOVRIN_PROTOCOL_OP_LIST(TOVRIN_ENUM_VALUE) };

struct Request {
  struct Ping {
    friend bool operator==(const Ping&, const Ping&) = default;
  };
  struct SetMachineStartup {
    std::string name;
    bool enabled = false;
    friend bool operator==(const SetMachineStartup&, const SetMachineStartup&) = default;
  };
  struct CreateRestorePoint {
    friend bool operator==(const CreateRestorePoint&, const CreateRestorePoint&) = default;
  };
  struct EnableAdapters {
    friend bool operator==(const EnableAdapters&, const EnableAdapters&) = default;
  };
  struct DisableAdapters {
    std::vector<std::string> names;
    friend bool operator==(const DisableAdapters&, const DisableAdapters&) = default;
  };
  struct RenewIp {
    friend bool operator==(const RenewIp&, const RenewIp&) = default;
  };
  struct UsePublicDns {
    friend bool operator==(const UsePublicDns&, const UsePublicDns&) = default;
  };
  struct RestoreDns {
    std::vector<DnsSetting> settings;
    friend bool operator==(const RestoreDns&, const RestoreDns&) = default;
  };

  // Alternatives in the order of Op.
  std::variant<Ping, SetMachineStartup, CreateRestorePoint, EnableAdapters, DisableAdapters,
               RenewIp, UsePublicDns, RestoreDns>
      value;

  Op op() const { return static_cast<Op>(value.index()); }
  friend bool operator==(const Request&, const Request&) = default;
};

#define TOVRIN_ERROR_KIND_LIST(X) X(rejected) X(not_found) X(failed)
enum class ErrorKind { TOVRIN_ERROR_KIND_LIST(TOVRIN_ENUM_VALUE) };

struct Response {
  struct Ok {
    std::uint32_t version = 1;
    std::vector<std::string> names;  // only enable_adapters fills it
    std::vector<DnsSetting> dns;     // only use_public_dns fills it
    friend bool operator==(const Ok&, const Ok&) = default;
  };
  struct Error {
    ErrorKind kind = ErrorKind::failed;
    std::string message;
    // What the operation left changed when it failed part-way and could not put back: the
    // adapters it left switched (enable_adapters, disable_adapters) or the settings, as they were
    // before, of the adapters it left on other DNS servers (use_public_dns). Written only when
    // not empty.
    std::vector<std::string> names;
    std::vector<DnsSetting> dns;
    friend bool operator==(const Error&, const Error&) = default;
  };

  std::variant<Ok, Error> value;

  static Response ok() { return {Ok{}}; }
  static Response error(ErrorKind kind, std::string message) {
    return {Error{kind, std::move(message)}};
  }
  friend bool operator==(const Response&, const Response&) = default;
};

// The adapter-name rule: 1 to 256 characters, no control character and none of * ? [ ] ` ' " $ \ /
// (characters that mean something to PowerShell's name matching or quoting, or to paths).
// Fails with "invalid adapter name".
[[nodiscard]] std::expected<void, std::string> validate_adapter_name(std::string_view name);

// The rules a request's values must pass, one per kind of value; each fails with the text of the
// "rejected" reply. A machine-wide startup entry's name: 1 to 255 characters, no control
// character, no "/" or "\" ("invalid startup entry name").
[[nodiscard]] std::expected<void, std::string> validate_startup_entry_name(std::string_view name);
// 1 to kMaxAdapters names ("invalid adapter list"), each passing the adapter-name rule.
[[nodiscard]] std::expected<void, std::string> validate_adapter_list(
    const std::vector<std::string>& names);
// 1 to kMaxAdapters settings ("invalid DNS list"), each with a valid adapter name and at most
// kMaxDnsServers servers, none multicast, 0.0.0.0 or 255.255.255.255 ("invalid DNS servers").
[[nodiscard]] std::expected<void, std::string> validate_dns_settings(
    const std::vector<DnsSetting>& settings);

// Service side: one request line without its line feed, read and checked; the error text becomes
// the message of a "rejected" reply.
[[nodiscard]] std::expected<Request, std::string> parse_request(std::string_view line);

// App side: the request as one compact JSON line, line feed included.
std::string write_request(const Request& request);

// Service side: the reply as one compact JSON line, line feed included; "names" and "dns" (of
// an ok reply and of an error reply alike) only when not empty. An error reply never passes
// kLineLimit: a message that would make it longer is cut, at a character, and ends with "…"
// (the lists are bounded so that they always fit). Invalid UTF-8 in the message becomes U+FFFD.
std::string write_response(const Response& response);

// App side: the bytes of one reply line (its line feed, if any, included). Unknown keys of the
// reply are ignored; anything after the value but white space is refused.
[[nodiscard]] std::expected<Response, std::string> parse_response(std::string_view bytes);

}  // namespace tovrin::protocol

namespace tovrin::base {

TOVRIN_ENUM_NAMES(protocol::Op, TOVRIN_PROTOCOL_OP_LIST)
TOVRIN_ENUM_NAMES(protocol::ErrorKind, TOVRIN_ERROR_KIND_LIST)

// One alternative of Request per operation.
static_assert(std::variant_size_v<decltype(protocol::Request::value)> ==
              enum_count<protocol::Op>());

}  // namespace tovrin::base
