#include "connection.hpp"

#include <fmt/format.h>

#include "tovrin/protocol/messages.hpp"
#include "tovrin/protocol/quoted.hpp"

namespace tovrin::service {
namespace {

using protocol::ErrorKind;
using protocol::Request;
using protocol::Response;

constexpr std::size_t kReadChunk = 1024;

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

using Outcome = Answer;

// The reply to a failed operation, naming what it left changed, so the app can record it.
Response error_reply(const PlatformError& error) {
  bool not_found = error.kind() == PlatformError::Kind::NotFound;
  return {Response::Error{not_found ? ErrorKind::not_found : ErrorKind::failed, error.display(),
                          error.left_changed().adapters, error.left_changed().dns}};
}

// "; left changed [names]" or "; left changed {n} DNS setting(s)"; empty when nothing was left.
std::string left_text(const PlatformError& error) {
  const auto& left = error.left_changed();
  if (!left.adapters.empty()) return "; left changed " + protocol::quoted_list(left.adapters);
  if (!left.dns.empty()) return fmt::format("; left changed {} DNS setting(s)", left.dns.size());
  return {};
}

// "{label}: ok", "{label}: ok [names]", or "{label}: NotFound|Failed {display}" with the reply.
template <class T>
Outcome result_line(const std::string& label, const PlatformResult<T>& result,
                    std::vector<std::string> names = {}) {
  if (result) {
    if (names.empty()) return {label + ": ok", Response::ok()};
    std::string line = label + ": ok " + protocol::quoted_list(names);
    return {std::move(line), {Response::Ok{1, std::move(names), {}}}};
  }
  const auto& error = result.error();
  bool not_found = error.kind() == PlatformError::Kind::NotFound;
  return {fmt::format("{}: {} {}{}", label, not_found ? "NotFound" : "Failed", error.display(),
                      left_text(error)),
          error_reply(error)};
}

Outcome dispatch(const Request& request, Operations& ops) {
  using R = Request;
  if (std::holds_alternative<R::Ping>(request.value)) return {"ping: ok", Response::ok()};
  if (auto* s = std::get_if<R::SetMachineStartup>(&request.value)) {
    auto label = fmt::format("set_machine_startup {} enabled={}", protocol::quoted_text(s->name),
                             s->enabled ? "true" : "false");
    return result_line(label, ops.set_machine_startup(s->name, s->enabled));
  }
  if (std::holds_alternative<R::CreateRestorePoint>(request.value)) {
    return result_line("create_restore_point", ops.create_restore_point());
  }
  if (std::holds_alternative<R::EnableAdapters>(request.value)) {
    auto enabled = ops.enable_adapters();
    auto names = enabled ? *enabled : std::vector<std::string>{};
    return result_line("enable_adapters", enabled, std::move(names));
  }
  if (auto* d = std::get_if<R::DisableAdapters>(&request.value)) {
    auto label = "disable_adapters " + protocol::quoted_list(d->names);
    return result_line(label, ops.disable_adapters(d->names));
  }
  if (std::holds_alternative<R::RenewIp>(request.value)) {
    return result_line("renew_ip", ops.renew_ip());
  }
  if (auto* r = std::get_if<R::RestoreDns>(&request.value)) {
    auto label = fmt::format("restore_dns {} adapter(s)", r->settings.size());
    return result_line(label, ops.restore_dns(r->settings));
  }
  // use_public_dns has lines of its own.
  auto previous = ops.use_public_dns();
  if (!previous) {
    return {"use_public_dns: " + previous.error().display() + left_text(previous.error()),
            error_reply(previous.error())};
  }
  auto line = fmt::format("use_public_dns: ok {} adapter(s)", previous->size());
  return {std::move(line), {Response::Ok{1, {}, std::move(*previous)}}};
}

}  // namespace

bool caller_allowed(std::string_view caller_path, std::string_view service_path) {
  auto caller_slash = caller_path.rfind('\\');
  auto service_slash = service_path.rfind('\\');
  if (caller_slash == std::string_view::npos || caller_slash == 0) return false;
  if (service_slash == std::string_view::npos) return false;
  if (!equal_ascii_nocase(caller_path.substr(0, caller_slash),
                          service_path.substr(0, service_slash))) {
    return false;
  }
  auto file = caller_path.substr(caller_slash + 1);
  return equal_ascii_nocase(file, "tovrin.exe") || equal_ascii_nocase(file, "tovrin-app.exe");
}

std::optional<Answer> refusal_of(std::string_view caller_path, std::string_view service_path) {
  if (caller_allowed(caller_path, service_path)) return std::nullopt;
  return Answer{"rejected caller " + protocol::quoted_text(caller_path),
                Response::error(ErrorKind::rejected, "caller not allowed")};
}

RequestLine::Status RequestLine::add(std::string_view piece) {
  // Only the new piece can hold the first line feed.
  auto searched = buffer_.size();
  buffer_.append(piece);
  auto lf = buffer_.find('\n', searched);
  if (lf != std::string::npos) {
    buffer_.resize(lf);
    return Status::done;
  }
  return buffer_.size() > protocol::kLineLimit ? Status::failed : Status::more;
}

std::variant<Answer, Request> judge_request(const std::optional<std::string>& line) {
  if (!line) {
    return Answer{"rejected: request too large or incomplete",
                  Response::error(ErrorKind::rejected, "request too large or incomplete")};
  }
  auto request = protocol::parse_request(*line);
  if (!request) {
    return Answer{fmt::format("rejected ({} bytes): {}", line->size(), request.error()),
                  Response::error(ErrorKind::rejected, request.error())};
  }
  if (std::holds_alternative<Request::Ping>(request->value)) {
    return Answer{"ping: ok", Response::ok()};
  }
  return std::move(*request);
}

Answer run_request(const Request& request, Operations& ops) {
  return dispatch(request, ops);
}

Answer answer_request(const std::optional<std::string>& line, Operations& ops) {
  auto judged = judge_request(line);
  if (auto* answer = std::get_if<Answer>(&judged)) return std::move(*answer);
  return run_request(std::get<Request>(judged), ops);
}

std::optional<std::string> read_request_line(PipeConnection& connection) {
  RequestLine line;
  char chunk[kReadChunk];
  for (;;) {
    std::size_t n = connection.read(chunk, sizeof chunk);
    if (n == 0) return std::nullopt;
    switch (line.add(std::string_view(chunk, n))) {
      case RequestLine::Status::done:
        return line.line();
      case RequestLine::Status::failed:
        return std::nullopt;
      case RequestLine::Status::more:
        break;
    }
  }
}

void serve_connection(PipeConnection& connection, std::string_view service_path, Operations& ops,
                      const LogFn& log) {
  auto reply = [&](const Answer& answer) {
    log(answer.log);
    connection.write(protocol::write_response(answer.reply));
  };
  if (auto refusal = refusal_of(connection.caller_path(), service_path)) {
    reply(*refusal);
    return;
  }
  reply(answer_request(read_request_line(connection), ops));
}

}  // namespace tovrin::service
