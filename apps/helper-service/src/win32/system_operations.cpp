/*
 * Reads the IPv4 network state through the IP Helper API and builds the service's operations from
 * the system's tools, the registry startup store, System Restore and the change record.
 * system_network_tables reads the interfaces, then the DHCP leases, then the routes, and stops at
 * the first failure. Both adapter reads share grown_table, which retries with the size the API
 * asks for. The route table comes whole from one call and is copied out before it is freed.
 */
#include "system_operations.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <optional>
#include <vector>

#include "tovrin/base/result.hpp"
#include "tovrin/win/system_paths.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {

namespace {

base::Ipv4 ipv4_of(const IN_ADDR& in) {
  const auto* b = reinterpret_cast<const unsigned char*>(&in);
  return base::Ipv4{{b[0], b[1], b[2], b[3]}};
}

// Calls `read` with a buffer it may ask to grow; the table may grow between two calls, so a few
// tries settle it. Nothing for ERROR_NO_DATA (no adapter).
template <class Read>
PlatformResult<std::optional<std::vector<unsigned char>>> grown_table(Read read) {
  // Starts at 16 KiB. Each call writes the size it needs into `size`, so the next resize grows to
  // that size. Four overflows in a row end as an OS error with the overflow code's text.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  for (int i = 0; i < 4 && status == ERROR_BUFFER_OVERFLOW; ++i) {
    buffer.resize(size);
    status = read(buffer.data(), &size);
  }
  if (status == ERROR_NO_DATA) return std::nullopt;
  if (status != NO_ERROR) return std::unexpected(PlatformError::os(win::system_error_text(status)));
  return buffer;
}

PlatformResult<std::vector<Ipv4Interface>> interfaces() {
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                           GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
  TOVRIN_TRY(buffer, grown_table([](unsigned char* data, ULONG* size) {
               return GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                           reinterpret_cast<IP_ADAPTER_ADDRESSES*>(data), size);
             }));
  std::vector<Ipv4Interface> out;
  // With no adapter the result is an empty list, not an error.
  if (!*buffer) return out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>((*buffer)->data()); a != nullptr;
       a = a->Next) {
    // Each row holds the interface index, whether it is up and its IPv4 metric; its addresses are
    // added below.
    Ipv4Interface row{a->IfIndex, a->OperStatus == IfOperStatusUp, a->Ipv4Metric, {}};
    for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      const auto* sa = u->Address.lpSockaddr;
      // Only entries that have an IPv4 address are kept, and each is marked as DHCP-given when its
      // prefix came from DHCP.
      if (sa == nullptr || sa->sa_family != AF_INET) continue;
      row.addresses.push_back({ipv4_of(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr),
                               u->PrefixOrigin == IpPrefixOriginDhcp});
    }
    out.push_back(std::move(row));
  }
  return out;
}

// LeaseObtained is when the current lease was obtained; a renewal that failed leaves it as it was,
// and the lease's old address with it.
PlatformResult<std::vector<DhcpLease>> leases() {
  TOVRIN_TRY(buffer, grown_table([](unsigned char* data, ULONG* size) {
               return GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(data), size);
             }));
  std::vector<DhcpLease> out;
  if (!*buffer) return out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_INFO*>((*buffer)->data()); a != nullptr; a = a->Next) {
    // A nonzero DhcpEnabled counts as enabled, and LeaseObtained is widened to 64 bits.
    out.push_back({a->Index, a->DhcpEnabled != 0, static_cast<std::int64_t>(a->LeaseObtained)});
  }
  return out;
}

PlatformResult<std::vector<Ipv4Route>> routes() {
  MIB_IPFORWARD_TABLE2* table = nullptr;
  DWORD status = GetIpForwardTable2(AF_INET, &table);
  std::vector<Ipv4Route> out;
  // A system with no IPv4 routes gives an empty list.
  if (status == ERROR_NOT_FOUND) return out;
  if (status != NO_ERROR) return std::unexpected(PlatformError::os(win::system_error_text(status)));
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const auto& row = table->Table[i];
    out.push_back({row.DestinationPrefix.PrefixLength, row.InterfaceIndex, row.Metric});
  }
  // Freed only after every row has been copied into `out`.
  FreeMibTable(table);
  return out;
}

}  // namespace

PlatformResult<NetworkTables> system_network_tables() {
  TOVRIN_TRY(read_interfaces, interfaces());
  TOVRIN_TRY(read_leases, leases());
  TOVRIN_TRY(read_routes, routes());
  return NetworkTables{std::move(*read_interfaces), std::move(*read_leases),
                       std::move(*read_routes)};
}

// operations_ holds references to runner_, startup_ and changes_. Those members are declared
// before it, so they are built first and outlive it.
SystemOperations::SystemOperations(const std::filesystem::path& changes_file)
    : changes_(changes_file) {
  operations_ = std::make_unique<ServiceOperations>(ServiceSystem{
      Tools{runner_, win::powershell_program(), win::system_tool("ipconfig.exe")},
      startup_,
      system_restore_point_api(),
      system_network_tables,
      changes_,
  });
}

}  // namespace tovrin::service
