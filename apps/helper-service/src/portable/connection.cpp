/*
 * Decides which callers may talk to the service, and turns each request line into a parsed request
 * or a rejection. It runs accepted requests against Operations to produce an Answer: a log line
 * plus the reply. judge_request handles absent, unparsable and ping lines itself. dispatch labels
 * the request, asks ops.refusal whether to refuse it, and only then visits Run to call the
 * operation. result_line, error_reply and left_text carry each outcome, including what a failed
 * operation left changed, into the log and the reply.
 */
#include "connection.hpp"

#include <fmt/format.h>

#include "tovrin/protocol/names.hpp"
#include "tovrin/protocol/quoted.hpp"

namespace tovrin::service {
namespace {

using protocol::ErrorKind;
using protocol::Request;
using protocol::Response;

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded; every other byte must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The reply to a failed operation, naming what it left changed, so the app can record it.
Response error_reply(const PlatformError& error) {
  // Every error kind other than NotFound is reported as failed.
  bool not_found = error.kind() == PlatformError::Kind::NotFound;
  return {Response::Error{not_found ? ErrorKind::not_found : ErrorKind::failed, error.display(),
                          error.left_changed().adapters, error.left_changed().dns}};
}

// "; left changed [names]" or "; left changed {n} DNS setting(s)"; empty when nothing was left.
std::string left_text(const PlatformError& error) {
  const auto& left = error.left_changed();
  // When adapters were left changed only they are named; DNS settings are counted only when no
  // adapter was left.
  if (!left.adapters.empty()) return "; left changed " + protocol::quoted_list(left.adapters);
  if (!left.dns.empty()) return fmt::format("; left changed {} DNS setting(s)", left.dns.size());
  return {};
}

// "{label}: ok", "{label}: ok [names]", or "{label}: NotFound|Failed {display}" with the reply.
template <class T>
Answer result_line(const std::string& label, const PlatformResult<T>& result,
                   std::vector<std::string> names = {}) {
  if (result) {
    if (names.empty()) return {label + ": ok", Response::ok()};
    std::string line = label + ": ok " + protocol::quoted_list(names);
    // Names make the success reply carry them; without names the plain ok reply is used.
    return {std::move(line), {Response::Ok{1, std::move(names), {}}}};
  }
  const auto& error = result.error();
  bool not_found = error.kind() == PlatformError::Kind::NotFound;
  return {fmt::format("{}: {} {}{}", label, not_found ? "NotFound" : "Failed", error.display(),
                      left_text(error)),
          error_reply(error)};
}

// How each request is named in the log.
struct Label {
  std::string operator()(const Request::Ping&) const { return "ping"; }
  std::string operator()(const Request::SetMachineStartup& s) const {
    return fmt::format("set_machine_startup {} enabled={}", protocol::quoted_text(s.name),
                       s.enabled ? "true" : "false");
  }
  std::string operator()(const Request::CreateRestorePoint&) const {
    return "create_restore_point";
  }
  std::string operator()(const Request::EnableAdapters&) const { return "enable_adapters"; }
  std::string operator()(const Request::DisableAdapters& d) const {
    return "disable_adapters " + protocol::quoted_list(d.names);
  }
  std::string operator()(const Request::RenewIp&) const { return "renew_ip"; }
  std::string operator()(const Request::UsePublicDns&) const { return "use_public_dns"; }
  std::string operator()(const Request::RestoreDns& r) const {
    return fmt::format("restore_dns {} adapter(s)", r.settings.size());
  }
};

// Runs the operation of each request; one overload per kind, so a kind without one does not
// compile.
struct Run {
  Operations& ops;
  const std::string& label;

  // Ping is already answered in judge_request; this overload keeps the visit complete.
  Answer operator()(const Request::Ping&) const { return {label + ": ok", Response::ok()}; }
  Answer operator()(const Request::SetMachineStartup& s) const {
    return result_line(label, ops.set_machine_startup(s.name, s.enabled));
  }
  Answer operator()(const Request::CreateRestorePoint&) const {
    return result_line(label, ops.create_restore_point());
  }
  Answer operator()(const Request::EnableAdapters&) const {
    auto enabled = ops.enable_adapters();
    auto names = enabled ? *enabled : std::vector<std::string>{};
    return result_line(label, enabled, std::move(names));
  }
  Answer operator()(const Request::DisableAdapters& d) const {
    return result_line(label, ops.disable_adapters(d.names));
  }
  Answer operator()(const Request::RenewIp&) const { return result_line(label, ops.renew_ip()); }
  Answer operator()(const Request::UsePublicDns&) const {
    // Its lines count the settings rather than name them.
    auto previous = ops.use_public_dns();
    if (!previous) {
      // Unlike result_line, this failure line has no NotFound or Failed word: the label is
      // followed directly by the display.
      return {label + ": " + previous.error().display() + left_text(previous.error()),
              error_reply(previous.error())};
    }
    auto line = fmt::format("{}: ok {} adapter(s)", label, previous->size());
    // The reply hands the replaced settings to the caller, while the log only counts them.
    return {std::move(line), {Response::Ok{1, {}, std::move(*previous)}}};
  }
  Answer operator()(const Request::RestoreDns& r) const {
    return result_line(label, ops.restore_dns(r.settings));
  }
};

// The reader's message without the input it quotes: its words up to the first quoted part (the
// reader quotes keys and values between ` or "), and the place it names. A flood of long requests
// then logs short lines, and nothing of theirs reaches the log.
std::string without_input(std::string_view message) {
  static constexpr std::string_view kAt = " at line ";
  std::string_view place;
  if (auto at = message.rfind(kAt); at != std::string_view::npos) {
    auto rest = message.substr(at + kAt.size());
    auto digits = [](std::string_view text) {
      return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    auto column = rest.find(" column ");
    if (column != std::string_view::npos && digits(rest.substr(0, column)) &&
        digits(rest.substr(column + 8))) {
      place = message.substr(at);
      message = message.substr(0, at);
    }
  }
  auto words = message.substr(0, message.find_first_of("`\""));
  while (!words.empty() && (words.back() == ' ' || words.back() == ',' || words.back() == ':')) {
    words.remove_suffix(1);
  }
  return std::string(words) + std::string(place);
}

}  // namespace

bool caller_allowed(std::string_view caller_path, std::string_view service_path) {
  // Only the last backslash splits folder from file, so the caller must sit in the service's own
  // folder, not below it.
  auto caller_slash = caller_path.rfind('\\');
  auto service_slash = service_path.rfind('\\');
  // A caller with no backslash, or one only at the start, has no folder to compare and is refused.
  if (caller_slash == std::string_view::npos || caller_slash == 0) return false;
  if (service_slash == std::string_view::npos) return false;
  if (!equal_ascii_nocase(caller_path.substr(0, caller_slash),
                          service_path.substr(0, service_slash))) {
    return false;
  }
  auto file = caller_path.substr(caller_slash + 1);
  // The file name must equal one of kAppExecutables without ASCII case; any other program in that
  // folder is refused.
  for (auto app : protocol::kAppExecutables) {
    if (equal_ascii_nocase(file, app)) return true;
  }
  return false;
}

std::variant<Answer, Request> judge_request(const std::optional<std::string>& line) {
  // An absent line is rejected with the same text in the log and in the reply.
  if (!line) {
    return Answer{"rejected: request too large or incomplete",
                  Response::error(ErrorKind::rejected, "request too large or incomplete")};
  }
  auto request = protocol::parse_request(*line);
  if (!request) {
    // The log gets the byte count and the message without quoted input, while the reply carries
    // the parser's full message.
    return Answer{
        fmt::format("rejected ({} bytes): {}", line->size(), without_input(request.error())),
        Response::error(ErrorKind::rejected, request.error())};
  }
  if (std::holds_alternative<Request::Ping>(request->value)) {
    // Ping needs no refusal check and no operation, so it is answered here.
    return Answer{"ping: ok", Response::ok()};
  }
  return std::move(*request);
}

Answer dispatch(const Request& request, Operations& ops) {
  const std::string label = std::visit(Label{}, request.value);
  auto refused = ops.refusal(request);
  // A refusal check that itself fails is logged and answered as a failed operation under the
  // request's label.
  if (!refused) return result_line(label, PlatformResult<void>(std::unexpected(refused.error())));
  if (*refused) {
    // A reason means the request is rejected before any operation runs.
    return {label + ": Rejected " + **refused, Response::error(ErrorKind::rejected, **refused)};
  }
  return std::visit(Run{ops, label}, request.value);
}

}  // namespace tovrin::service
