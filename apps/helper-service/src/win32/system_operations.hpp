#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "change_file.hpp"
#include "registry_startup.hpp"
#include "service_operations.hpp"
#include "tovrin/win/child_process.hpp"

namespace tovrin::service {

// System Restore from the system folder's srclient.dll, with COM set up on the calling thread.
RestorePointApi system_restore_point_api();

// COM security for the whole process, once at its start before any COM call: lets System
// Restore call the service back. The error is the system's text.
[[nodiscard]] std::expected<void, std::string> initialize_com_security();

// What a renewal is judged by: the interfaces (GetAdaptersAddresses), their DHCP leases
// (GetAdaptersInfo) and the IPv4 routes (GetIpForwardTable2).
[[nodiscard]] PlatformResult<NetworkTables> system_network_tables();

// The operations on this PC: the system's tools, the registry, System Restore, and the record of
// changes in `changes_file`.
class SystemOperations {
 public:
  explicit SystemOperations(const std::filesystem::path& changes_file);
  Operations& operations() { return *operations_; }

 private:
  win::SystemToolRunner runner_;
  RegistryStartup startup_;
  ChangeFile changes_;
  std::unique_ptr<ServiceOperations> operations_;
};

}  // namespace tovrin::service
