/* A planted iphlpapi.dll: loaded into a process, it writes that process's path into the file named
   by TOVRIN_PLANTED_MARKER. It answers the one function it exports as having no data. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t marker[MAX_PATH];
    wchar_t program[MAX_PATH];
    if (GetEnvironmentVariableW(L"TOVRIN_PLANTED_MARKER", marker, MAX_PATH) > 0) {
      const DWORD length = GetModuleFileNameW(NULL, program, MAX_PATH);
      HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
      if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, program, length * sizeof(wchar_t), &written, NULL);
        CloseHandle(file);
      }
    }
  }
  return TRUE;
}

__declspec(dllexport) ULONG WINAPI GetAdaptersAddresses(ULONG family, ULONG flags, void* reserved,
                                                        void* addresses, ULONG* size) {
  (void)family;
  (void)flags;
  (void)reserved;
  (void)addresses;
  (void)size;
  return ERROR_NO_DATA;
}
