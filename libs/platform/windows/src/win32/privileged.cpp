// The operations that need administrator rights: each is one request to the helper service.
// None checks its arguments; the service applies its own limits and says "rejected".
#include "helper_client.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::platform_windows {

using protocol::Request;
using protocol::Response;

namespace {

// What the service says a failed change left in place, so the action can record it for undo.
core::PlatformError with_what_is_left(core::PlatformError error, const Response::Error& reply) {
  if (reply.names.empty() && reply.dns.empty()) return error;
  return std::move(error).with_left_changed({reply.names, reply.dns});
}

// The reply's data when it is ok; any error reply becomes Os, not_found included.
[[nodiscard]] core::PlatformResult<Response::Ok> ok_reply(const WindowsPlatformOptions& options,
                                                          const Request& request) {
  TOVRIN_TRY(response, send_request(options, request));
  if (const auto* error = std::get_if<Response::Error>(&response->value)) {
    return std::unexpected(with_what_is_left(error_from_reply(*error), *error));
  }
  return std::get<Response::Ok>(std::move(response->value));
}

// As call_helper, keeping what a failed change left in place.
[[nodiscard]] core::PlatformResult<void> changed_by_helper(const WindowsPlatformOptions& options,
                                                           const Request& request,
                                                           std::string_view context) {
  TOVRIN_TRY(response, send_request(options, request));
  const auto* error = std::get_if<Response::Error>(&response->value);
  if (!error) return {};
  if (error->kind == protocol::ErrorKind::not_found) {
    return std::unexpected(core::PlatformError::not_found(std::string(context)));
  }
  return std::unexpected(with_what_is_left(error_from_reply(*error), *error));
}

}  // namespace

bool WindowsPlatform::helper_available() const {
  auto response = send_request(options_, Request{Request::Ping{}});
  return response && std::holds_alternative<Response::Ok>(response->value);
}

core::PlatformResult<void> WindowsPlatform::create_restore_point() const {
  return call_helper(options_, Request{Request::CreateRestorePoint{}}, "restore point");
}

core::PlatformResult<std::vector<std::string>> WindowsPlatform::enable_adapters() const {
  TOVRIN_TRY(ok, ok_reply(options_, Request{Request::EnableAdapters{}}));
  return std::move(ok->names);
}

core::PlatformResult<void> WindowsPlatform::disable_adapters(
    const std::vector<std::string>& names) const {
  return changed_by_helper(options_, Request{Request::DisableAdapters{names}}, "network adapter");
}

core::PlatformResult<void> WindowsPlatform::renew_ip() const {
  return call_helper(options_, Request{Request::RenewIp{}}, "network");
}

core::PlatformResult<std::vector<core::DnsSetting>> WindowsPlatform::use_public_dns() const {
  TOVRIN_TRY(ok, ok_reply(options_, Request{Request::UsePublicDns{}}));
  return std::move(ok->dns);
}

core::PlatformResult<void> WindowsPlatform::restore_dns(
    const std::vector<core::DnsSetting>& settings) const {
  return changed_by_helper(options_, Request{Request::RestoreDns{settings}}, "network adapter");
}

}  // namespace tovrin::platform_windows
