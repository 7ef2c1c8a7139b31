#include "system_operations.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <vector>

#include "tovrin/win/system_paths.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {

PlatformResult<std::vector<AdapterAddresses>> system_adapter_addresses() {
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                           GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME |
                           GAA_FLAG_INCLUDE_GATEWAYS;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  // The table may grow between the two calls; a few tries settle it.
  for (int i = 0; i < 4 && status == ERROR_BUFFER_OVERFLOW; ++i) {
    buffer.resize(size);
    status = GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  std::vector<AdapterAddresses> out;
  if (status == ERROR_NO_DATA) return out;
  if (status != NO_ERROR) return std::unexpected(PlatformError::os(win::system_error_text(status)));
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
       a = a->Next) {
    AdapterAddresses row;
    row.name = a->AdapterName != nullptr ? a->AdapterName : "";
    row.connected = a->OperStatus == IfOperStatusUp;
    row.ipv4_metric = a->Ipv4Metric;
    for (auto* g = a->FirstGatewayAddress; g != nullptr; g = g->Next) {
      const auto* sa = g->Address.lpSockaddr;
      if (sa != nullptr && sa->sa_family == AF_INET) row.ipv4_gateway = true;
    }
    for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      const auto* sa = u->Address.lpSockaddr;
      if (sa == nullptr || sa->sa_family != AF_INET) continue;
      const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
      const auto* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
      row.ipv4.push_back(
          Ipv4Unicast{base::Ipv4{{b[0], b[1], b[2], b[3]}}, u->PrefixOrigin == IpPrefixOriginDhcp});
    }
    out.push_back(std::move(row));
  }
  return out;
}

SystemOperations::SystemOperations(const std::filesystem::path& changes_file)
    : changes_(changes_file) {
  operations_ = std::make_unique<ServiceOperations>(ServiceSystem{
      Tools{runner_, win::powershell_program(), win::system_tool("ipconfig.exe")},
      startup_,
      system_restore_point_api(),
      system_adapter_addresses,
      changes_,
  });
}

}  // namespace tovrin::service
