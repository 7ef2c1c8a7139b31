#pragma once

#include <array>
#include <string>
#include <vector>

#include "change_record.hpp"
#include "tools.hpp"
#include "tovrin/base/ipv4.hpp"

namespace tovrin::service {

// Values reach these as QVR_* variables, as in adapters.hpp.
namespace scripts {
inline constexpr std::string_view kReadDnsServers =
    "$g = (Get-NetAdapter -Name $env:QVR_ADAPTER -ErrorAction Stop).InterfaceGuid; "
    "(Get-ItemProperty -Path "
    "('HKLM:\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\' + $g) "
    "-Name NameServer -ErrorAction SilentlyContinue).NameServer";
inline constexpr std::string_view kDnsAdapters =
    "ConvertTo-Json -Compress -InputObject @(Get-NetAdapter -Physical -ErrorAction "
    "SilentlyContinue "
    "| Where-Object { $_.Status -eq 'Up' -and (Get-DnsClientServerAddress -InterfaceIndex "
    "$_.ifIndex -AddressFamily IPv4 -ErrorAction SilentlyContinue) } | ForEach-Object { "
    "[string]$_.Name })";
inline constexpr std::string_view kSetDnsServers =
    "if ($env:QVR_DNS) { Set-DnsClientServerAddress -InterfaceAlias $env:QVR_ADAPTER "
    "-ServerAddresses ($env:QVR_DNS -split ',') -ErrorAction Stop } else { "
    "Set-DnsClientServerAddress -InterfaceAlias $env:QVR_ADAPTER -ResetServerAddresses "
    "-ErrorAction Stop }";
}  // namespace scripts

[[nodiscard]] PlatformResult<std::vector<base::Ipv4>> read_dns_servers(Tools& tools,
                                                                       const std::string& adapter);
[[nodiscard]] PlatformResult<std::vector<std::string>> list_dns_adapters(Tools& tools);
// The DNS adapters script's output: a JSON array of names, only white space after it.
[[nodiscard]] PlatformResult<std::vector<std::string>> parse_dns_adapter_names(
    std::string_view out);
// An empty list puts the adapter back on automatic servers.
[[nodiscard]] PlatformResult<void> set_dns_servers(Tools& tools, const std::string& adapter,
                                                   const std::vector<base::Ipv4>& servers,
                                                   Phase phase = Phase::change);

// Reads every DNS adapter's servers first and refuses, changing nothing, a list restore_dns would
// refuse; records the settings it will replace, then sets the public pair adapter by adapter. A
// failure puts the changed adapters back and names, in the error, those it could not and those it
// did not reach.
[[nodiscard]] PlatformResult<std::vector<DnsSetting>> use_public_dns(Tools& tools,
                                                                     ChangeRecord& record);
// Puts the settings back, dropping the record of each as it is set.
[[nodiscard]] PlatformResult<void> restore_dns(Tools& tools, ChangeRecord& record,
                                               const std::vector<DnsSetting>& settings);

}  // namespace tovrin::service
