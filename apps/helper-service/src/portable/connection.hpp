#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "operations.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::service {

// Appends one line to the service's log.
using LogFn = std::function<void(std::string_view text)>;

// What the server does with one client: the log line, then the reply.
struct Answer {
  std::string log;
  protocol::Response reply;
};

// The reply to a caller that is not allowed; its log lines come from CallerLog.
inline constexpr std::string_view kCallerNotAllowed = "caller not allowed";

// Only the app's executables from the service's own folder (ASCII letters compared without case,
// every other byte exactly).
[[nodiscard]] bool caller_allowed(std::string_view caller_path, std::string_view service_path);

// What a request line asks for: an answer that needs no operation (the line is refused, or is
// a ping), or the request whose operation must run. Nothing for `line` means the client stopped,
// failed or took too long before the line was whole. A refused line's log line gives its size
// and the reader's message without the input it quotes ("rejected (16000 bytes): unknown variant
// at line 1 column 16000"); the reply keeps the whole message.
[[nodiscard]] std::variant<Answer, protocol::Request> judge_request(
    const std::optional<std::string>& line);

// Runs the request's operation, unless the operations refuse it: its log line and reply.
[[nodiscard]] Answer dispatch(const protocol::Request& request, Operations& ops);

}  // namespace tovrin::service
