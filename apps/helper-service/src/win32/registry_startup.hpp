#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "startup_state.hpp"

namespace tovrin::service {

// Where the machine-wide startup entries live; tests point it at a key of their own.
struct StartupKeys {
  std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  std::wstring approved =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
  bool machine = true;  // HKEY_LOCAL_MACHINE; false: HKEY_CURRENT_USER (tests)
};

using FiletimeClock = std::function<std::uint64_t()>;
std::uint64_t system_filetime_now();

// The entries in the registry.
class RegistryStartup : public MachineStartup {
 public:
  explicit RegistryStartup(StartupKeys keys = {}, FiletimeClock now = system_filetime_now)
      : keys_(std::move(keys)), now_(std::move(now)) {}
  PlatformResult<void> set(const std::string& name, bool enabled) override;
  // Enabled unless bit 0 of its state value's first byte is set (no value: enabled).
  PlatformResult<bool> enabled(const std::string& name) override;

 private:
  StartupKeys keys_;
  FiletimeClock now_;
};

}  // namespace tovrin::service
