/* Imports iphlpapi.dll at load time, as a program did before its DLLs were delay-loaded. */
#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>

int main(void) {
  ULONG size = 0;
  return GetAdaptersAddresses(AF_INET, 0, NULL, NULL, &size) == ERROR_BUFFER_OVERFLOW ? 0 : 1;
}
