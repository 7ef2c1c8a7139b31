/* A planted DLL of a system name, as an attacker would leave it beside a program: loaded into a
   process, it adds a line "<its own file name, lower case> <the process's program>" to planted.txt
   in its own folder (found without the process's environment, so a service started by the control
   manager reports as well). Built once per name it stands in for; it exports what the programs
   call in each, answering every call as having nothing. */
#include <windows.h>

static void append_utf8(HANDLE file, const wchar_t* text) {
  char bytes[4 * MAX_PATH];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
  DWORD written = 0;
  if (n > 1) WriteFile(file, bytes, (DWORD)(n - 1), &written, NULL);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t self[MAX_PATH];
    wchar_t program[MAX_PATH];
    wchar_t marker[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameW(instance, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || GetModuleFileNameW(NULL, program, MAX_PATH) == 0) {
      return TRUE;
    }
    wchar_t* name = self;
    for (wchar_t* c = self; *c; ++c) {
      if (*c == L'\\' || *c == L'/') name = c + 1;
    }
    lstrcpynW(marker, self, (int)(name - self) + 1);
    lstrcatW(marker, L"planted.txt");
    /* As the importer wrote it ("IPHLPAPI.DLL"): reported in lower case. */
    for (wchar_t* c = name; *c; ++c) {
      if (*c >= L'A' && *c <= L'Z') *c = (wchar_t)(*c - L'A' + L'a');
    }
    HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
      append_utf8(file, name);
      append_utf8(file, L" ");
      append_utf8(file, program);
      append_utf8(file, L"\n");
      CloseHandle(file);
    }
  }
  return TRUE;
}

/* iphlpapi.dll */
__declspec(dllexport) ULONG WINAPI GetAdaptersAddresses(ULONG family, ULONG flags, void* reserved,
                                                        void* addresses, ULONG* size) {
  (void)family;
  (void)flags;
  (void)reserved;
  (void)addresses;
  (void)size;
  return ERROR_NO_DATA;
}

/* winhttp.dll */
__declspec(dllexport) BOOL WINAPI WinHttpCheckPlatform(void) {
  return FALSE;
}

/* wlanapi.dll: no WLAN service to open. */
__declspec(dllexport) DWORD WINAPI WlanOpenHandle(DWORD version, void* reserved, DWORD* negotiated,
                                                  HANDLE* client) {
  (void)version;
  (void)reserved;
  (void)negotiated;
  if (client) *client = NULL;
  return ERROR_SERVICE_NOT_ACTIVE;
}
__declspec(dllexport) DWORD WINAPI WlanCloseHandle(HANDLE client, void* reserved) {
  (void)client;
  (void)reserved;
  return ERROR_INVALID_HANDLE;
}
__declspec(dllexport) DWORD WINAPI WlanEnumInterfaces(HANDLE client, void* reserved, void** list) {
  (void)client;
  (void)reserved;
  if (list) *list = NULL;
  return ERROR_INVALID_HANDLE;
}
__declspec(dllexport) DWORD WINAPI WlanQueryInterface(HANDLE client, const GUID* id, int opcode,
                                                      void* reserved, DWORD* size, void** data,
                                                      int* type) {
  (void)client;
  (void)id;
  (void)opcode;
  (void)reserved;
  (void)size;
  (void)type;
  if (data) *data = NULL;
  return ERROR_INVALID_HANDLE;
}
__declspec(dllexport) void WINAPI WlanFreeMemory(void* memory) {
  (void)memory;
}
