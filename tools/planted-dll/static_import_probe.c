/* Imports the planted DLLs' names at load time, as a program did before its DLLs were delay-loaded:
   the control that shows the tests this Wine would load a planted copy the search finds. */
/* winsock2.h before windows.h, and the others after both. */
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>
#include <winhttp.h>
#include <wlanapi.h>

int main(void) {
  ULONG size = 0;
  DWORD negotiated = 0;
  HANDLE client = NULL;
  GetAdaptersAddresses(AF_INET, 0, NULL, NULL, &size);
  WinHttpCheckPlatform();
  if (WlanOpenHandle(2, NULL, &negotiated, &client) == ERROR_SUCCESS) WlanCloseHandle(client, NULL);
  return 0;
}
