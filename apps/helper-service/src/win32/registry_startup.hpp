#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "machine_startup.hpp"
#include "tovrin/base/startup_approved.hpp"
#include "tovrin/win/system_time.hpp"

namespace tovrin::service {

// Where the machine-wide startup entries live; tests point it at a key of their own.
struct StartupKeys {
  std::wstring run = base::kRunKey;
  std::wstring approved = base::kStartupApprovedRunKey;
  bool machine = true;  // HKEY_LOCAL_MACHINE; false: HKEY_CURRENT_USER (tests)
};

// The time an entry is stamped with when it is switched off, as a FILETIME count.
using FiletimeClock = std::function<std::int64_t()>;

// The entries in the registry.
class RegistryStartup : public MachineStartup {
 public:
  explicit RegistryStartup(StartupKeys keys = {}, FiletimeClock now = win::system_filetime_now)
      : keys_(std::move(keys)), now_(std::move(now)) {}
  PlatformResult<void> set(const std::string& name, bool enabled) override;
  PlatformResult<bool> enabled(const std::string& name) override;

 private:
  StartupKeys keys_;
  FiletimeClock now_;
};

}  // namespace tovrin::service
