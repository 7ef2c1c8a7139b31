#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "change_record.hpp"
#include "tools.hpp"
#include "tovrin/base/ipv4.hpp"

namespace tovrin::service {

// The service's PowerShell scripts. A value (an adapter's name, DNS servers) reaches a script only
// as an environment variable named QVR_*: a prefix of ours that no system or PowerShell variable
// uses, so a value can neither change the script's text nor be mistaken for a variable of Windows.
namespace scripts {
inline constexpr std::string_view kAdapterList =
    "ConvertTo-Json -Compress -InputObject @(Get-NetAdapter -Physical -ErrorAction "
    "SilentlyContinue "
    "| ForEach-Object { @{ name = [string]$_.Name; disabled = [bool]($_.Status -eq 'Disabled') } "
    "})";
inline constexpr std::string_view kEnableAdapter =
    "Enable-NetAdapter -Name $env:QVR_ADAPTER -Confirm:$false -ErrorAction Stop";
inline constexpr std::string_view kDisableAdapter =
    "Disable-NetAdapter -Name $env:QVR_ADAPTER -Confirm:$false -ErrorAction Stop";
}  // namespace scripts

// One physical adapter as the adapter list script prints it.
struct AdapterRow {
  std::string name;
  bool disabled = false;
};

// The physical adapters in PowerShell's order.
[[nodiscard]] PlatformResult<std::vector<AdapterRow>> list_adapters(Tools& tools);

// Reads the adapter list script's output: a JSON array of {"name": text, "disabled": bool}
// objects (other keys ignored, a repeated key refused), only white space after it.
[[nodiscard]] PlatformResult<std::vector<AdapterRow>> parse_adapter_rows(std::string_view out);

// The name must pass the adapter-name rule before a script sees it.
[[nodiscard]] PlatformResult<void> set_adapter_enabled(Tools& tools, const std::string& name,
                                                       bool enabled, Phase phase = Phase::change);

// Each refuses, before any change, a list that the request undoing it would refuse; a failure
// part-way switches back what the call changed and names, in the error, what it could not.
// enable_adapters records each adapter it switches on before it does; disable_adapters drops the
// record of each adapter it leaves switched off.
[[nodiscard]] PlatformResult<std::vector<std::string>> enable_adapters(Tools& tools,
                                                                       ChangeRecord& record);
[[nodiscard]] PlatformResult<void> disable_adapters(Tools& tools, ChangeRecord& record,
                                                    const std::vector<std::string>& names);

// One IPv4 address of an adapter, and whether a DHCP server gave it (its prefix origin).
struct Ipv4Unicast {
  base::Ipv4 address;
  bool from_dhcp = false;
};

// One network adapter as the system's adapter table shows it.
struct AdapterAddresses {
  std::string name;
  bool connected = false;     // operational status up
  bool ipv4_gateway = false;  // has an IPv4 default gateway
  std::uint32_t ipv4_metric = 0;
  std::vector<Ipv4Unicast> ipv4;
};
using AdapterAddressesFn = std::function<PlatformResult<std::vector<AdapterAddresses>>()>;

// The adapter that carries the IPv4 default route: of the connected adapters with a default
// gateway, the one with the lowest metric (the first of equals). None when no adapter has one.
const AdapterAddresses* default_route_adapter(const std::vector<AdapterAddresses>& adapters);

// Whether the adapter that carries the default route holds a usable IPv4 address (neither
// 0.0.0.0 nor a self-assigned 169.254.x.x one) that a DHCP server gave it. An address on some
// other adapter, or one set by hand, is not a renewal.
bool renewed(const std::vector<AdapterAddresses>& adapters);

// Runs ipconfig /renew, then judges by the adapters, not by what ipconfig printed (in the PC's
// language) or its exit code (which a secondary adapter without a server makes non-zero). The
// table is read even when ipconfig runs past its deadline, as it does while a secondary adapter
// waits for a server that never answers.
[[nodiscard]] PlatformResult<void> renew_ip(Tools& tools, const AdapterAddressesFn& addresses);

}  // namespace tovrin::service
