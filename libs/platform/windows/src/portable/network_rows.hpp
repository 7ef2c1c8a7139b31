#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/core/platform.hpp"

namespace tovrin::platform_windows {

// Lists the physical adapters (name, media type, status, first IPv4 address and gateway, static
// DNS servers) and whether an adapter of a known VPN kind is up.
extern const std::string_view kNetworkScript;

// One physical adapter as the script writes it.
struct NetworkRow {
  std::string name;
  std::string dns;  // its NameServer value: static DNS servers, empty when automatic
  bool wifi = false;
  std::string status;
  std::optional<std::string> ip;
  std::optional<std::string> gateway;
};

struct NetworkOut {
  std::vector<NetworkRow> adapters;
  bool vpn = false;
};

// {adapters, vpn}, each adapter {name, dns?, wifi, status, ip?, gateway?}, read as the probes'
// rows are: one UTF-8 document, no key twice, unknown keys passed over, `?` fields missing or null.
[[nodiscard]] std::expected<NetworkOut, std::string> read_network_output(std::string_view bytes);

// Rows whose status is "Not Present" are dropped; a Wi-Fi adapter is usable only while the
// radio is on; addresses that are not strict dotted IPv4 are absent.
std::vector<core::Adapter> adapters_from_rows(const std::vector<NetworkRow>& rows, bool radio_off);

// What one WLAN interface said about its radios: the (software, hardware) state of each phy,
// or nothing when the interface did not answer.
struct PhyRadio {
  unsigned software = 0;
  unsigned hardware = 0;
};
using InterfaceRadio = std::optional<std::vector<PhyRadio>>;

// True only when some interface answered and none of those that answered has a phy whose
// software and hardware radios are both on (1). At most the first 64 phys of an interface count.
bool radio_off_from(const std::vector<InterfaceRadio>& interfaces);

}  // namespace tovrin::platform_windows
