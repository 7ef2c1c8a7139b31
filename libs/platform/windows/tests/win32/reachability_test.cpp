// ping, DNS and TCP tests against stand-ins on the loopback network.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "reachability.hpp"
#include "support.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/system_paths.hpp"

namespace tovrin::platform_windows {
namespace {

using base::Ipv4;
using base::Json;
using testing::FakeTools;

// ping's exit code is ignored: exit 1 with a Reply line counts as reachable, and exit 0 with a
// timeout line as not.
TEST(Ping, OnlyTheOutputDecides) {
  FakeTools tools{L"ping.exe"};
  WindowsPlatform platform{tools.options()};
  tools.answer("ping", "Reply from 192.168.1.1: bytes=32 time=1ms TTL=64\r\n", "", 1);
  EXPECT_EQ(platform.ping_address(Ipv4{{192, 168, 1, 1}}), true);
  tools.answer("ping", "Request timed out.\r\n", "", 0);
  EXPECT_EQ(platform.ping_address(Ipv4{{10, 0, 0, 1}}), false);
  auto runs = tools.runs("ping");
  ASSERT_EQ(runs.size(), 2u);
  // Two echo requests with a 1500 ms wait each, the address last.
  EXPECT_EQ(runs[0]["args"], (Json{"-n", "2", "-w", "1500", "192.168.1.1"}));
  EXPECT_EQ(tools.asked().at(0), win::system_tool("ping.exe"));
}

// A UDP stand-in for the public resolver on 127.0.0.1: answers each query with `reply(query)`
// and keeps what it received.
class DnsStandIn {
 public:
  // Binding loopback with port 0 lets the system pick a free port, which getsockname reads back;
  // the serving thread starts last, after every member is set.
  explicit DnsStandIn(
      std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> reply)
      : reply_(std::move(reply)) {
    ensure_winsock();
    socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int len = sizeof addr;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Closing the socket makes the blocked recvfrom fail, which ends serve(); it must come before
  // join, or join would wait forever.
  ~DnsStandIn() {
    closesocket(socket_);
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  // Returns a copy under the lock, since serve() appends from its own thread.
  std::vector<std::vector<std::uint8_t>> queries() {
    std::lock_guard lock(mu_);
    return queries_;
  }

 private:
  // Records each datagram before calling reply_, so queries() counts queries even when nothing is
  // answered; an empty answer sends nothing, which simulates a silent server.
  void serve() {
    std::uint8_t buf[1024];
    while (true) {
      sockaddr_in from{};
      int from_len = sizeof from;
      int n = recvfrom(socket_, reinterpret_cast<char*>(buf), sizeof buf, 0,
                       reinterpret_cast<sockaddr*>(&from), &from_len);
      // A failed or empty receive stops the loop; this is how the destructor's closesocket ends
      // the thread.
      if (n <= 0) return;
      std::vector<std::uint8_t> query(buf, buf + n);
      {
        std::lock_guard lock(mu_);
        queries_.push_back(query);
      }
      auto answer = reply_(query);
      if (!answer.empty()) {
        sendto(socket_, reinterpret_cast<const char*>(answer.data()),
               static_cast<int>(answer.size()), 0, reinterpret_cast<sockaddr*>(&from), from_len);
      }
    }
  }
  std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> reply_;
  SOCKET socket_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::vector<std::uint8_t>> queries_;
};

// The query echoed back as a response with `answers` answers and the given RCODE.
std::vector<std::uint8_t> response(const std::vector<std::uint8_t>& query, int answers,
                                   int rcode = 0) {
  // Follows the DNS header layout: byte 2 gains the response flag, byte 3 becomes the
  // recursion-available flag with the RCODE in its low bits, and byte 7 is the low byte of the
  // answer count, so counts above 255 do not fit.
  auto r = query;
  r[2] |= 0x80;
  r[3] = static_cast<std::uint8_t>(0x80 | rcode);
  r[7] = static_cast<std::uint8_t>(answers);
  return r;
}

WindowsPlatform resolver_at(std::uint16_t port) {
  return WindowsPlatform(WindowsPlatformOptions{.public_resolver = Ipv4{{127, 0, 0, 1}},
                                                .public_resolver_port = port});
}

TEST(PublicDns, AnAnsweredResponseResolvesAndTheNameIsSentWithoutTrailingDots) {
  DnsStandIn server([](const auto& q) { return response(q, 1); });
  auto platform = resolver_at(server.port());
  // The trailing dot is dropped and the name's case kept; exactly one query goes out, and its
  // expected bytes hold the labels "Example" and "com" ended by a zero length.
  EXPECT_EQ(platform.dns_resolves("Example.com.", true), true);
  auto queries = server.queries();
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0], (std::vector<std::uint8_t>{
                            0x50, 0x43, 1,   0,   0,   1, 0,   0,   0,   0, 0, 0, 7, 'E', 'x',
                            'a',  'm',  'p', 'l', 'e', 3, 'c', 'o', 'm', 0, 0, 1, 0, 1}));
}

TEST(PublicDns, RefusedNamesAndBadRepliesAnswerFalse) {
  std::atomic<int> mode = 0;
  // mode is atomic because the server thread reads it while the test thread changes it.
  DnsStandIn server([&](const auto& q) -> std::vector<std::uint8_t> {
    switch (mode.load()) {
      case 0:
        return response(q, 0);  // no answer
      case 1:
        return response(q, 1, 3);  // no such name
      case 2: {
        auto r = response(q, 1);
        r[1] = 0x44;  // another ID
        return r;
      }
      default:
        return {1, 2, 3};  // too short
    }
  });
  auto platform = resolver_at(server.port());
  // Every mode must give false: no answers, RCODE 3, a mismatched ID, and a reply too short for a
  // header.
  for (int m = 0; m < 4; ++m) {
    mode = m;
    EXPECT_EQ(platform.dns_resolves("example.com", true), false) << m;
  }
  // An empty label, a 64-byte label (DNS labels allow at most 63), a non-ASCII name and an empty
  // name cannot be encoded, so they fail without sending; the four queries counted below are the
  // four modes above.
  for (const std::string& name :
       std::vector<std::string>{"a..b", std::string(64, 'a') + ".com", "caf\xC3\xA9.fr", ""}) {
    EXPECT_EQ(platform.dns_resolves(name, true), false) << name;
  }
  EXPECT_EQ(server.queries().size(), 4u);  // nothing sent for the names that cannot be encoded
}

TEST(PublicDns, NoReplyGivesUpAfterThreeSeconds) {
  DnsStandIn server([](const auto&) { return std::vector<std::uint8_t>{}; });
  auto platform = resolver_at(server.port());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform.dns_resolves("example.com", true), false);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(2500));
  EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST(SystemResolver, LocalhostResolvesAndAnInvalidNameDoesNot) {
  WindowsPlatform platform;
  // With false the system resolver is used; the reserved .invalid name never resolves.
  EXPECT_EQ(platform.dns_resolves("localhost", false), true);
  EXPECT_EQ(platform.dns_resolves("no-such-host.invalid", false), false);
}

// A TCP listener on a loopback address; its port, or 0.
class Listener {
 public:
  // Port 0 asks for any free port; if bind or listen fails, port_ stays 0, which callers check.
  explicit Listener(const char* address, std::uint16_t port = 0) {
    ensure_winsock();
    s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, address, &addr.sin_addr);
    addr.sin_port = htons(port);
    if (bind(s_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s_, 4) != 0) {
      return;
    }
    int len = sizeof addr;
    getsockname(s_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { closesocket(s_); }
  std::uint16_t port() const { return port_; }

 private:
  SOCKET s_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
};

// A port on which nothing listens.
std::uint16_t closed_port() {
  // The listener is destroyed on return, so the port it held is left free with nothing listening.
  Listener l("127.0.0.1");
  return l.port();
}

TEST(Tcp, ConnectsToAListenerAndNotToAClosedPort) {
  Listener open("127.0.0.1");
  ASSERT_NE(open.port(), 0);
  WindowsPlatform platform;
  EXPECT_EQ(platform.tcp_reachable("127.0.0.1", open.port()), true);
  auto start = std::chrono::steady_clock::now();
  // A refused connection must fail fast, under 2.5 seconds, rather than wait out a timeout.
  EXPECT_EQ(platform.tcp_reachable("127.0.0.1", closed_port()), false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  // A name that cannot be resolved gives false, not an error.
  EXPECT_EQ(platform.tcp_reachable("no-such-host.invalid", 443), false);
}

TEST(Tcp, OnlyTheFirstTwoAddressesAreTried) {
  std::uint16_t port = closed_port();
  Listener third("127.0.0.3", port);
  if (third.port() == 0) GTEST_SKIP() << "cannot listen on 127.0.0.3 here";
  // A hand-built chain of three IPv4 ADDRINFOW entries, each pointing at its own sockaddr_in,
  // linked in order and ended by nullptr.
  sockaddr_in addrs[3]{};
  ADDRINFOW infos[3]{};
  const char* texts[3] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  for (int i = 0; i < 3; ++i) {
    addrs[i].sin_family = AF_INET;
    addrs[i].sin_port = htons(port);
    inet_pton(AF_INET, texts[i], &addrs[i].sin_addr);
    infos[i].ai_family = AF_INET;
    infos[i].ai_socktype = SOCK_STREAM;
    infos[i].ai_addrlen = sizeof addrs[i];
    infos[i].ai_addr = reinterpret_cast<sockaddr*>(&addrs[i]);
    infos[i].ai_next = i < 2 ? &infos[i + 1] : nullptr;
  }
  // From the first entry only .1 and .2 are tried, so the listener on .3 is never reached; from
  // the second, .2 and .3 are tried and .3 connects.
  EXPECT_FALSE(tcp_connect_any(&infos[0]));
  EXPECT_TRUE(tcp_connect_any(&infos[1]));
}

}  // namespace
}  // namespace tovrin::platform_windows
