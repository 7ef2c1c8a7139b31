#include <windows.h>

#include <cwchar>

#include "restore_point.hpp"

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

}  // namespace

SetRestorePointFn system_restore_point_fn() {
  // From the system folder only: the service runs as LocalSystem.
  HMODULE sfc = LoadLibraryExW(L"sfc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (sfc == nullptr) return {};
  auto fn = reinterpret_cast<SRSetRestorePointWFn>(
      reinterpret_cast<void*>(GetProcAddress(sfc, "SRSetRestorePointW")));
  if (fn == nullptr) {
    FreeLibrary(sfc);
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

}  // namespace tovrin::service
