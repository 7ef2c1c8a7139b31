#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <string_view>

#include "tovrin/base/ipv4.hpp"

namespace tovrin::platform_windows {

// Windows sockets, started once per process before the first socket.
void ensure_winsock();

// Tries the first two addresses of a resolver answer, each for at most 3 seconds.
bool tcp_connect_any(const ADDRINFOW* list);

// Sends the public DNS question for `host` to the resolver and tests its answer.
bool public_dns_resolves(std::string_view host, const base::Ipv4& resolver, std::uint16_t port);

}  // namespace tovrin::platform_windows
