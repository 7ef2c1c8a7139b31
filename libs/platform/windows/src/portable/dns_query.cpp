/*
 * Builds the single A-record question sent to a public resolver and checks its reply; the two are
 * matched through a fixed ID.
 */
#include "dns_query.hpp"

namespace tovrin::platform_windows {

std::optional<std::vector<std::uint8_t>> build_dns_query(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty()) return std::nullopt;
  // The header holds the ID, flags 0x0100 (recursion desired), one question, and no answer,
  // authority or additional records.
  std::vector<std::uint8_t> q{kDnsIdHigh, kDnsIdLow, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
  std::size_t start = 0;
  while (true) {
    auto dot = host.find('.', start);
    auto label = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    if (label.empty() || label.size() > 63) return std::nullopt;
    q.push_back(static_cast<std::uint8_t>(label.size()));
    for (char c : label) {
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      q.push_back(static_cast<std::uint8_t>(c));
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // The root label ends the name, then come QTYPE 1 (A) and QCLASS 1 (IN). After the header, "a.b"
  // gives 1 a 1 b 0 0 1 0 1.
  q.insert(q.end(), {0, 0, 1, 0, 1});
  return q;
}

bool dns_reply_resolves(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return false;
  if (data[0] != kDnsIdHigh || data[1] != kDnsIdLow) return false;
  if ((data[2] & 0x80) == 0) return false;
  if ((data[3] & 0x0F) != 0) return false;
  return (data[6] | data[7]) != 0;
}

}  // namespace tovrin::platform_windows
