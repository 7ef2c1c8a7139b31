#include "network_rows.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::platform_windows {

// Adapter names go beyond ASCII (a Ukrainian "Бездротова мережа"): the output is made UTF-8,
// which PowerShell otherwise writes in the console's OEM code page.
const std::string_view kNetworkScript =
    R"([Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; $a = @(Get-NetAdapter -Physical -ErrorAction SilentlyContinue | ForEach-Object { $c = Get-NetIPConfiguration -InterfaceIndex $_.ifIndex -ErrorAction SilentlyContinue; @{ name = [string]$_.Name; wifi = [bool]($_.PhysicalMediaType -match '802\.11|Wireless'); status = [string]$_.Status; ip = @($c.IPv4Address.IPAddress)[0]; gateway = @($c.IPv4DefaultGateway.NextHop)[0]; dns = [string](Get-ItemProperty -Path ('HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\' + $_.InterfaceGuid) -Name NameServer -ErrorAction SilentlyContinue).NameServer } }); $vpn = [bool](Get-NetAdapter -ErrorAction SilentlyContinue | Where-Object { $_.Status -eq 'Up' -and $_.InterfaceDescription -match 'TAP-|WireGuard|Wintun|OpenVPN|AnyConnect|Fortinet|VPN' }); ConvertTo-Json -Compress -Depth 3 -InputObject @{ adapters = $a; vpn = $vpn })";

namespace {

[[nodiscard]] RowResult<NetworkRow> read_row(const Json& value) {
  TOVRIN_TRY(fields, open_row(value, "Row"));
  NetworkRow row;
  TOVRIN_TRY(name, fields->required("name", base::read_string));
  TOVRIN_TRY(dns, fields->optional("dns", base::read_string));
  TOVRIN_TRY(wifi, fields->required("wifi", base::read_bool));
  TOVRIN_TRY(status, fields->required("status", base::read_string));
  TOVRIN_TRY(ip, fields->optional("ip", base::read_string));
  TOVRIN_TRY(gateway, fields->optional("gateway", base::read_string));
  row.name = std::move(*name);
  row.dns = dns->value_or("");
  row.wifi = *wifi;
  row.status = std::move(*status);
  row.ip = std::move(*ip);
  row.gateway = std::move(*gateway);
  return row;
}

}  // namespace

RowResult<NetworkOut> read_network_output(std::string_view bytes) {
  TOVRIN_TRY(doc, read_json_output(bytes));
  TOVRIN_TRY(fields, open_row(*doc, "Out"));
  TOVRIN_TRY(adapters, fields->required("adapters", base::read_array));
  NetworkOut out;
  for (const auto& item : **adapters) {
    TOVRIN_TRY(row, read_row(item));
    out.adapters.push_back(std::move(*row));
  }
  TOVRIN_TRY(vpn, fields->required("vpn", base::read_bool));
  out.vpn = *vpn;
  return out;
}

std::vector<core::Adapter> adapters_from_rows(const std::vector<NetworkRow>& rows, bool radio_off) {
  std::vector<core::Adapter> out;
  for (const auto& row : rows) {
    if (row.status == "Not Present") continue;
    core::Adapter a;
    a.disabled = row.status == "Disabled";
    a.up = row.status == "Up";
    a.wired = !row.wifi;
    a.usable = a.disabled ? false : (row.wifi ? !radio_off : true);
    if (row.ip) a.ip = base::parse_ipv4(*row.ip);
    if (row.gateway) a.gateway = base::parse_ipv4(*row.gateway);
    a.name = row.name;
    // Read as the helper service reads it, so what is recorded before a change is what it
    // would restore.
    a.dns_servers = protocol::parse_name_servers(row.dns);
    out.push_back(std::move(a));
  }
  return out;
}

bool radio_off_from(const std::vector<InterfaceRadio>& interfaces) {
  enum class State { unknown, on, off } state = State::unknown;
  for (const auto& answer : interfaces) {
    if (!answer) continue;
    bool on = false;
    std::size_t n = std::min<std::size_t>(answer->size(), 64);
    for (std::size_t i = 0; i < n; ++i) {
      if ((*answer)[i].software == 1 && (*answer)[i].hardware == 1) on = true;
    }
    state = (on || state == State::on) ? State::on : State::off;
  }
  return state == State::off;
}

}  // namespace tovrin::platform_windows
