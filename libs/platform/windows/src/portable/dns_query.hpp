#pragma once

// The one DNS question sent straight to a public resolver, and the test of its answer.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrin::platform_windows {

// ID bytes of every query.
constexpr std::uint8_t kDnsIdHigh = 0x50, kDnsIdLow = 0x43;

// A standard query (RD set) for the name's A record. Trailing dots are dropped; every label must
// be 1 to 63 ASCII bytes, else nothing (an empty name, "..", a leading dot, non-ASCII).
std::optional<std::vector<std::uint8_t>> build_dns_query(std::string_view host);

// At least 12 bytes, our ID, QR set, RCODE 0 and at least one answer of any type.
bool dns_reply_resolves(const std::uint8_t* data, std::size_t size);

}  // namespace tovrin::platform_windows
