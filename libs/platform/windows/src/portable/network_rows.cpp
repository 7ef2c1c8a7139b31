/*
 * Turns the JSON that kNetworkScript writes into adapter rows and then into core adapters, and
 * decides from the answers of each interface whether the Wi-Fi radio is off. read_network_output
 * checks the outer object before it reads each adapter row, and it stops at the first faulty row.
 * adapters_from_rows then uses the result of radio_off_from to mark each Wi-Fi adapter usable or
 * not.
 */
#include "network_rows.hpp"

#include "tovrin/base/result.hpp"
#include "tovrin/protocol/json_reader.hpp"
#include "tovrin/protocol/member_reader.hpp"

namespace tovrin::platform_windows {

// Adapter names go beyond ASCII (a Ukrainian "Бездротова мережа"): the output is made UTF-8,
// which PowerShell otherwise writes in the console's OEM code page.
const std::string_view kNetworkScript =
    R"([Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; $a = @(Get-NetAdapter -Physical -ErrorAction SilentlyContinue | ForEach-Object { $c = Get-NetIPConfiguration -InterfaceIndex $_.ifIndex -ErrorAction SilentlyContinue; @{ name = [string]$_.Name; wifi = [bool]($_.PhysicalMediaType -match '802\.11|Wireless'); status = [string]$_.Status; ip = @($c.IPv4Address.IPAddress)[0]; gateway = @($c.IPv4DefaultGateway.NextHop)[0]; dns = [string](Get-ItemProperty -Path ('HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\' + $_.InterfaceGuid) -Name NameServer -ErrorAction SilentlyContinue).NameServer } }); $vpn = [bool](Get-NetAdapter -ErrorAction SilentlyContinue | Where-Object { $_.Status -eq 'Up' -and $_.InterfaceDescription -match 'TAP-|WireGuard|Wintun|OpenVPN|AnyConnect|Fortinet|VPN' }); ConvertTo-Json -Compress -Depth 3 -InputObject @{ adapters = $a; vpn = $vpn })";

using protocol::JsonValue;
using Unknown = protocol::MemberReader::Unknown;

namespace {

[[nodiscard]] std::expected<NetworkRow, std::string> read_row(const protocol::MemberReader& reader,
                                                              const JsonValue& value) {
  // dns, ip and gateway are the optional fields: when one is missing or null it stays unset.
  static constexpr protocol::Field kFields[] = {{"name"},   {"dns", false}, {"wifi"},
                                                {"status"}, {"ip", false},  {"gateway", false}};
  NetworkRow row;
  std::optional<std::string> dns;
  TOVRIN_TRY_VOID(reader.read_object(
      value, "struct Row", kFields, Unknown::skip,
      [&](std::string_view key, const JsonValue& field) -> std::expected<void, std::string> {
        if (key == "name") return protocol::read_into(field, row.name);
        if (key == "dns") return protocol::read_into(field, dns);
        if (key == "wifi") return protocol::read_into(field, row.wifi);
        if (key == "status") return protocol::read_into(field, row.status);
        if (key == "ip") return protocol::read_into(field, row.ip);
        // The five other listed keys are handled above, so this one is gateway.
        return protocol::read_into(field, row.gateway);
      }));
  // A missing or null dns becomes the empty text that stands for automatic servers.
  row.dns = std::move(dns).value_or("");
  return row;
}

}  // namespace

std::expected<NetworkOut, std::string> read_network_output(std::string_view bytes) {
  TOVRIN_TRY(doc, protocol::read_json(bytes));
  const protocol::MemberReader reader(bytes);
  static constexpr protocol::Field kFields[] = {{"adapters"}, {"vpn"}};
  NetworkOut out;
  const JsonValue* adapters = nullptr;
  TOVRIN_TRY_VOID(reader.read_object(
      *doc, "struct Out", kFields, Unknown::skip,
      [&](std::string_view key, const JsonValue& value) -> std::expected<void, std::string> {
        if (key == "vpn") return protocol::read_into(value, out.vpn);
        // There are only two listed fields, so any key but vpn is adapters, which must be an
        // array.
        if (value.type != JsonValue::Type::array) {
          return std::unexpected(protocol::invalid_type(value, "a sequence"));
        }
        // Points into doc, which outlives the row loop below.
        adapters = &value;
        return {};
      }));
  // The rows are read once the whole object is known to be sound, each fault placed in the row.
  for (const auto& item : adapters->array) {
    // The first faulty row fails the whole read; no partial list is returned.
    TOVRIN_TRY(row, read_row(reader, item));
    out.adapters.push_back(std::move(*row));
  }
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
    // A disabled adapter is never usable. A Wi-Fi adapter is usable only while the radio is on. A
    // wired adapter is usable in any other status, Down included.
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
    // An interface that did not answer leaves the state as it was.
    if (!answer) continue;
    bool on = false;
    std::size_t n = std::min<std::size_t>(answer->size(), 64);
    for (std::size_t i = 0; i < n; ++i) {
      if ((*answer)[i].software == 1 && (*answer)[i].hardware == 1) on = true;
    }
    // Once the state is on, it stays on. With no answers the state stays unknown and the result is
    // false. One interface with phy (1, 0) gives off and true; adding an interface with phy (1, 1)
    // gives on and false.
    state = (on || state == State::on) ? State::on : State::off;
  }
  return state == State::off;
}

}  // namespace tovrin::platform_windows
