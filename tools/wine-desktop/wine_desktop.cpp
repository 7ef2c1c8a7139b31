// Keeps the Wine prefix's desktop open for a test run: cmake/wine-run.sh --up starts it with its
// streams on /dev/null, and --down ends it.
//
// Wine starts the desktop process (explorer.exe /desktop) for the first program that needs a
// window, handing it that program's standard streams, and closes it a second after its last
// program has ended. Started by a test, it would hold ctest's output pipe of that test open for
// as long as any other test runs. Started here, it holds /dev/null, and this program keeps it
// open until the run ends.
//
// Usage: wine_desktop READY_FILE   creates READY_FILE once the desktop is up, then waits; it ends
//                                  by itself after 30 minutes should --down never come.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  if (!GetDesktopWindow()) return 1;
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  Sleep(30 * 60 * 1000);
  return 0;
}
