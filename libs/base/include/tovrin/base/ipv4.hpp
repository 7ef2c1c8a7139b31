#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::base {

// A four-byte IPv4 address; shown as dotted decimal text.
struct Ipv4 {
  std::array<std::uint8_t, 4> octets{};
  friend constexpr auto operator<=>(const Ipv4&, const Ipv4&) = default;
};

// Strict dotted decimal: exactly four parts, each 0-255 in decimal digits only, no leading
// zeros ("0" itself is fine), nothing before, between or after.
std::optional<Ipv4> parse_ipv4(std::string_view text);
std::string format_ipv4(const Ipv4& address);

}  // namespace tovrin::base
