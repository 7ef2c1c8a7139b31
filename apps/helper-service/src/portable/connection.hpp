#pragma once

#include <cstddef>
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

// One connected client of the pipe; the seam between the server's rules and the pipe itself.
class PipeConnection {
 public:
  virtual ~PipeConnection() = default;
  // The client's executable in Win32 form; empty when it cannot be told.
  virtual std::string caller_path() = 0;
  // Up to `capacity` bytes; 0 when the client closed, the read failed or took too long.
  virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
  // Writes the whole reply; a failure is dropped (the client went away).
  virtual void write(std::string_view bytes) = 0;
};

// What the server does with one client: the log line, then the reply.
struct Answer {
  std::string log;
  protocol::Response reply;
};

// Only tovrin.exe and tovrin-app.exe from the service's own folder (ASCII letters compared
// without case, every other byte exactly).
[[nodiscard]] bool caller_allowed(std::string_view caller_path, std::string_view service_path);

// The refusal of a caller that is not allowed; nothing when it is.
[[nodiscard]] std::optional<Answer> refusal_of(std::string_view caller_path,
                                               std::string_view service_path);

// A request line put together from the pieces a client sends.
class RequestLine {
 public:
  enum class Status { more, done, failed };
  // done: the line is the bytes before the first line feed; failed: more than 16384 bytes
  // without one.
  Status add(std::string_view piece);
  const std::string& line() const { return buffer_; }

 private:
  std::string buffer_;
};

// What a request line asks for: an answer that needs no operation (the line is refused, or is
// a ping), or the request whose operation must run. Nothing for `line` means the client stopped,
// failed or took too long before the line was whole.
[[nodiscard]] std::variant<Answer, protocol::Request> judge_request(
    const std::optional<std::string>& line);

// Runs the request's operation: its log line and reply.
[[nodiscard]] Answer run_request(const protocol::Request& request, Operations& ops);

// judge_request, then run_request when an operation is asked for.
[[nodiscard]] Answer answer_request(const std::optional<std::string>& line, Operations& ops);

// The bytes before the first line feed, read in 1024-byte pieces; nothing when the client stops
// first or sends more than 16384 bytes without a line feed.
[[nodiscard]] std::optional<std::string> read_request_line(PipeConnection& connection);

// Serves one client: caller check, request line, operation, then one log line and one reply,
// always in that order.
void serve_connection(PipeConnection& connection, std::string_view service_path, Operations& ops,
                      const LogFn& log);

}  // namespace tovrin::service
