#include <windows.h>

#include "installer.hpp"

int main() {
  // Before anything loads a DLL: the installer runs elevated from wherever it was downloaded, and
  // a DLL of a system name left beside it must never be the one loaded. The DLLs outside the
  // system's KnownDLLs are imported on first call, so this covers them too.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  return tovrin::service::run_cli();
}
