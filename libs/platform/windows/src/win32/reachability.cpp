// ping_address, dns_resolves and tcp_reachable: yes/no tests of the network path. Only a
// failure to start ping.exe is an error; every other failure answers false.
#include "reachability.hpp"

#include <cstring>
#include <mutex>
#include <string>

#include "../portable/dns_query.hpp"
#include "../portable/tool_texts.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/child_process.hpp"
#include "tovrin/win/system_paths.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::platform_windows {

using win::to_wide;

// WSAStartup asks for version 2.2 once per process; a caller that arrives while the first call is
// running waits for it.
void ensure_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

namespace {

// Owns one socket and closes it on destruction unless it is INVALID_SOCKET; it cannot be copied,
// so the socket is closed exactly once.
class Socket {
 public:
  explicit Socket(SOCKET s) : s_(s) {}
  ~Socket() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return s_; }
  bool ok() const { return s_ != INVALID_SOCKET; }

 private:
  SOCKET s_;
};

// Owns the list that GetAddrInfoW writes through out(), and frees it once with FreeAddrInfoW.
class AddrInfo {
 public:
  AddrInfo() = default;
  ~AddrInfo() {
    if (list_) FreeAddrInfoW(list_);
  }
  AddrInfo(const AddrInfo&) = delete;
  AddrInfo& operator=(const AddrInfo&) = delete;
  ADDRINFOW** out() { return &list_; }
  const ADDRINFOW* get() const { return list_; }

 private:
  ADDRINFOW* list_ = nullptr;
};

// The system's resolver, with the name as Unicode.
bool resolve(const std::string& host, std::uint16_t port, int socktype, AddrInfo& result) {
  ensure_winsock();
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = socktype;
  std::wstring whost = to_wide(host);
  std::wstring wport = std::to_wstring(port);
  // True only when the call returns 0 and the list is not empty; AF_UNSPEC lets both IPv4 and IPv6
  // addresses come back.
  return GetAddrInfoW(whost.c_str(), wport.c_str(), &hints, result.out()) == 0 && result.get();
}

bool connect_one(const ADDRINFOW* a) {
  Socket s(socket(a->ai_family, SOCK_STREAM, IPPROTO_TCP));
  if (!s.ok()) return false;
  u_long on = 1, off = 0;
  // The socket is non-blocking only for the connect call, so the wait can be bounded by select;
  // blocking mode is restored while the connect is still pending.
  ioctlsocket(s.get(), FIONBIO, &on);
  int rc = connect(s.get(), a->ai_addr, static_cast<int>(a->ai_addrlen));
  int error = rc == 0 ? 0 : WSAGetLastError();
  ioctlsocket(s.get(), FIONBIO, &off);
  if (rc == 0) return true;
  // WSAEWOULDBLOCK means the connect is still in progress; any other error answers false at once.
  if (error != WSAEWOULDBLOCK) return false;
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s.get(), &writable);
  FD_SET(s.get(), &failed);
  timeval wait{3, 0};
  // Windows ignores select's first argument; a result of 0 (time-out) or a negative result (error)
  // both answer false.
  int ready = select(0, nullptr, &writable, &failed, &wait);
  if (ready <= 0) return false;
  // Writable means connected; otherwise the socket is in the failed set, and SO_ERROR decides,
  // with 0 counting as connected.
  if (FD_ISSET(s.get(), &writable)) return true;
  int pending = 0;
  int len = sizeof pending;
  if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &len) != 0) {
    return false;
  }
  return pending == 0;
}

}  // namespace

bool tcp_connect_any(const ADDRINFOW* list) {
  int tried = 0;
  // At most two entries are tried: for a host with four addresses, only the first two are tried,
  // about 6 seconds at worst.
  for (const ADDRINFOW* a = list; a && tried < 2; a = a->ai_next, ++tried) {
    if (connect_one(a)) return true;
  }
  return false;
}

bool public_dns_resolves(std::string_view host, const base::Ipv4& resolver, std::uint16_t port) {
  auto query = build_dns_query(host);
  // A host that build_dns_query cannot encode answers false without sending anything.
  if (!query) return false;
  ensure_winsock();
  Socket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (!s.ok()) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  // A zeroed sockaddr_in binds to any local address and a port the system chooses.
  if (bind(s.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return false;
  // Lets recv give up after 3000 ms.
  DWORD timeout_ms = 3000;
  bool timeout_set = setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO,
                                reinterpret_cast<const char*>(&timeout_ms), sizeof timeout_ms) == 0;
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(port);
  // The four octets are copied in order, which is network byte order for sin_addr.
  std::memcpy(&server.sin_addr, resolver.octets.data(), 4);
  // Connected, so the system drops datagrams from any other sender.
  if (connect(s.get(), reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
    return false;
  }
  // A send that writes fewer bytes than the whole query counts as failure.
  if (send(s.get(), reinterpret_cast<const char*>(query->data()), static_cast<int>(query->size()),
           0) != static_cast<int>(query->size())) {
    return false;
  }
  if (!timeout_set) {
    // Without the socket's own time-out, wait for the reply here instead.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s.get(), &readable);
    timeval wait{3, 0};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) return false;
  }
  std::uint8_t reply[512];
  int got = recv(s.get(), reinterpret_cast<char*>(reply), sizeof reply, 0);
  // Zero bytes or an error, time-out included, answers false; otherwise dns_reply_resolves judges
  // the reply.
  if (got <= 0) return false;
  return dns_reply_resolves(reply, static_cast<std::size_t>(got));
}

core::PlatformResult<bool> WindowsPlatform::ping_address(const base::Ipv4& address) const {
  // Two echo requests, each waited for up to 1500 ms; the exit code is not checked, only whether
  // the output shows a reply.
  TOVRIN_TRY_WRAP(run, core::PlatformError::os,
                  options_.tools->run({win::system_tool("ping.exe"),
                                       {"-n", "2", "-w", "1500", base::format_ipv4(address)},
                                       {},
                                       base::deadlines::ping}));
  return ping_output_has_reply(run->out);
}

core::PlatformResult<bool> WindowsPlatform::dns_resolves(const std::string& host,
                                                         bool via_public) const {
  // The public path sends its own UDP query to the configured resolver and port; the other path
  // uses the system resolver.
  if (via_public) {
    return public_dns_resolves(host, options_.public_resolver, options_.public_resolver_port);
  }
  AddrInfo result;
  // Port 443 only fills the service argument; any returned address answers true.
  return resolve(host, 443, 0, result);
}

core::PlatformResult<bool> WindowsPlatform::tcp_reachable(const std::string& host,
                                                          std::uint16_t port) const {
  AddrInfo result;
  // A host that does not resolve answers false, not an error.
  if (!resolve(host, port, SOCK_STREAM, result)) return false;
  return tcp_connect_any(result.get());
}

}  // namespace tovrin::platform_windows
