/*
 * Reads and writes dotted-quad IPv4 addresses in strict decimal form.
 */
#include "tovrin/base/ipv4.hpp"

namespace tovrin::base {

std::optional<Ipv4> parse_ipv4(std::string_view text) {
  Ipv4 out;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    std::size_t start = pos;
    unsigned value = 0;
    // The three-digit cap stops at a fourth digit, so "1234.1.1.1" leaves pos on '4' and then
    // fails the dot check.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    std::size_t digits = pos - start;
    if (digits == 0 || value > 255) return std::nullopt;
    if (digits > 1 && text[start] == '0') return std::nullopt;
    out.octets[part] = static_cast<std::uint8_t>(value);
  }
  if (pos != text.size()) return std::nullopt;
  return out;
}

std::string format_ipv4(const Ipv4& address) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out += '.';
    out += std::to_string(address.octets[i]);
  }
  return out;
}

}  // namespace tovrin::base
