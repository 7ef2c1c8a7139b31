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

// The operations, in wire order; the names are the values of "op".
enum class Op {
  ping,
  set_machine_startup,
  create_restore_point,
  enable_adapters,
  disable_adapters,
  renew_ip,
  use_public_dns,
  restore_dns,
};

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

enum class ErrorKind { rejected, not_found, failed };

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
std::expected<void, std::string> validate_adapter_name(std::string_view name);

// Service side: one request line without its line feed, read and checked; the error text becomes
// the message of a "rejected" reply.
std::expected<Request, std::string> parse_request(std::string_view line);

// App side: the request as one compact JSON line, line feed included.
std::string write_request(const Request& request);

// Service side: the reply as one compact JSON line, line feed included; "names" and "dns" only
// when not empty.
std::string write_response(const Response& response);

// App side: the bytes of one reply line (its line feed, if any, included). Unknown keys of the
// reply are ignored; anything after the value but white space is refused.
std::expected<Response, std::string> parse_response(std::string_view bytes);

}  // namespace tovrin::protocol

namespace tovrin::base {

template <>
struct EnumNames<protocol::Op> {
  static constexpr std::array<std::string_view, 8> names{"ping",
                                                         "set_machine_startup",
                                                         "create_restore_point",
                                                         "enable_adapters",
                                                         "disable_adapters",
                                                         "renew_ip",
                                                         "use_public_dns",
                                                         "restore_dns"};
};

template <>
struct EnumNames<protocol::ErrorKind> {
  static constexpr std::array<std::string_view, 3> names{"rejected", "not_found", "failed"};
};

}  // namespace tovrin::base
