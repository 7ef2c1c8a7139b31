#pragma once

// The application's side of the helper service's pipe: one connection, one request line out,
// one reply line in. A busy pipe is waited for briefly; the whole call has a time limit; the
// pipe's server must be the service before anything is sent to it.
#include <string>
#include <string_view>

#include "tovrin/core/platform_error.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::platform_windows {

// The reply; NeedsAdmin when the pipe cannot be opened (no service, stopped, busy past the wait,
// refused) or its server is not the service; Os for a failure after that. Once the whole
// request went out, a call that ends without a reply it can read (the time limit, a broken pipe,
// a reply cut short, over the line limit or not a Response) has an unknown outcome: the service
// may have made the change.
[[nodiscard]] core::PlatformResult<protocol::Response> send_request(
    const WindowsPlatformOptions& options, const protocol::Request& request);

// An error reply as a PlatformError: the service's text, without the "os error: " that its
// own display of an operating-system error begins with.
core::PlatformError error_from_reply(const protocol::Response::Error& error);

// Success on an ok reply; NotFound with `context` on a not_found reply; Os otherwise.
[[nodiscard]] core::PlatformResult<void> call_helper(const WindowsPlatformOptions& options,
                                                     const protocol::Request& request,
                                                     std::string_view context);

// The text of a call that ran out of time.
inline constexpr std::string_view kHelperTimeout = "the helper service did not answer in time";

}  // namespace tovrin::platform_windows
