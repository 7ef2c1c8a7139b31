#pragma once

// The application's side of the helper service's pipe: one connection, one request line out,
// one reply line in. No waiting for a busy pipe, no retry and no time limit.
#include <string>
#include <string_view>

#include "tovrin/core/platform_error.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::platform_windows {

// The reply, or NeedsAdmin when the pipe cannot be opened (no service, stopped, busy, refused),
// or Os for a failure after that.
core::PlatformResult<protocol::Response> send_request(const std::string& pipe_name,
                                                      const protocol::Request& request);

// An error reply as a PlatformError: the service's text, without the "os error: " that its
// own display of an operating-system error begins with.
core::PlatformError error_from_reply(const protocol::Response::Error& error);

// Success on an ok reply; NotFound with `context` on a not_found reply; Os otherwise.
core::PlatformResult<void> call_helper(const std::string& pipe_name,
                                       const protocol::Request& request, std::string_view context);

}  // namespace tovrin::platform_windows
