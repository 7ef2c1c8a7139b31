#include <windows.h>

#include <objbase.h>

#include <cwchar>
#include <vector>

#include "system_operations.hpp"
#include "tovrin/win/security.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

// The system's records, byte-packed as the system declares them.
#pragma pack(push, 1)
struct RestorePointInfoW {
  DWORD dwEventType;
  DWORD dwRestorePtType;
  INT64 llSequenceNumber;
  WCHAR szDescription[256];
};
struct StateMgrStatus {
  DWORD nStatus;
  INT64 llSequenceNumber;
};
#pragma pack(pop)

using SRSetRestorePointWFn = BOOL(WINAPI*)(RestorePointInfoW*, StateMgrStatus*);

std::string hresult_text(HRESULT hr) {
  return win::system_error_text(static_cast<DWORD>(hr));
}

SetRestorePointFn srclient_set_restore_point() {
  // From the system folder only: the service runs as LocalSystem.
  HMODULE srclient = LoadLibraryExW(L"srclient.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (srclient == nullptr) return {};
  auto fn = reinterpret_cast<SRSetRestorePointWFn>(
      reinterpret_cast<void*>(GetProcAddress(srclient, "SRSetRestorePointW")));
  if (fn == nullptr) {
    FreeLibrary(srclient);
    return {};
  }
  // The module stays loaded for the life of the process.
  return [fn](const RestorePointCall& call, RestorePointStatus& status) {
    RestorePointInfoW info{};
    info.dwEventType = call.event_type;
    info.dwRestorePtType = call.point_type;
    info.llSequenceNumber = call.sequence;
    std::wcsncpy(info.szDescription, L"Tovrin: before fixes", 255);
    StateMgrStatus out{};
    BOOL ok = fn(&info, &out);
    status.status = out.nStatus;
    status.sequence = out.llSequenceNumber;
    return ok != FALSE;
  };
}

}  // namespace

RestorePointApi system_restore_point_api() {
  return {[]() -> PlatformResult<bool> {
            HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (SUCCEEDED(hr)) return true;
            // The thread has COM already, as a single-threaded apartment: that serves too.
            if (hr == RPC_E_CHANGED_MODE) return false;
            return std::unexpected(PlatformError::os("COM: " + hresult_text(hr)));
          },
          [] { CoUninitialize(); }, srclient_set_restore_point()};
}

std::expected<void, std::string> initialize_com_security() {
  // System Restore calls back into its caller as LocalSystem, LocalService or NetworkService;
  // the process must let them, and the administrators, before it makes any COM call.
  constexpr wchar_t kCallbackSddl[] =
      L"O:BAG:BAD:(A;;0x3;;;SY)(A;;0x3;;;LS)(A;;0x3;;;NS)(A;;0x3;;;BA)";
  auto descriptor = win::SecurityDescriptor::from_sddl(kCallbackSddl);
  if (!descriptor) return std::unexpected(win::system_error_text(descriptor.error()));
  PSECURITY_DESCRIPTOR relative = descriptor->get();
  // COM takes the descriptor only in absolute form.
  DWORD sd_size = 0, dacl_size = 0, sacl_size = 0, owner_size = 0, group_size = 0;
  MakeAbsoluteSD(relative, nullptr, &sd_size, nullptr, &dacl_size, nullptr, &sacl_size, nullptr,
                 &owner_size, nullptr, &group_size);
  std::vector<BYTE> sd(sd_size), dacl(dacl_size), sacl(sacl_size), owner(owner_size),
      group(group_size);
  BOOL made = MakeAbsoluteSD(relative, sd.data(), &sd_size, reinterpret_cast<PACL>(dacl.data()),
                             &dacl_size, reinterpret_cast<PACL>(sacl.data()), &sacl_size,
                             owner.data(), &owner_size, group.data(), &group_size);
  if (!made) return std::unexpected(win::system_error_text(GetLastError()));
  HRESULT hr = CoInitializeSecurity(sd.data(), -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                    RPC_C_IMP_LEVEL_IDENTIFY, nullptr,
                                    EOAC_DISABLE_AAA | EOAC_NO_CUSTOM_MARSHAL, nullptr);
  if (FAILED(hr)) return std::unexpected(hresult_text(hr));
  return {};
}

}  // namespace tovrin::service
