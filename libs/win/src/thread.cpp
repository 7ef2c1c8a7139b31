/*
 * Starts a detached Win32 thread that runs a move-only callable once. The heap copy of the
 * callable passes from the starter to the thread, which deletes it after the body returns.
 */
#include "tovrin/win/thread.hpp"

#include <windows.h>

#include <memory>

namespace tovrin::win {

namespace {

DWORD WINAPI run_body(void* raw) {
  // Takes ownership of the heap copy made by start_detached and frees it when the body returns.
  std::unique_ptr<std::move_only_function<void()>> body(
      static_cast<std::move_only_function<void()>*>(raw));
  (*body)();
  return 0;
}

}  // namespace

bool start_detached(std::move_only_function<void()> body) {
  auto owned = std::make_unique<std::move_only_function<void()>>(std::move(body));
  HANDLE thread = CreateThread(nullptr, 0, run_body, owned.get(), 0, nullptr);
  if (thread == nullptr) return false;
  // Released only after the thread exists; if CreateThread fails, owned still frees the callable.
  owned.release();  // the thread owns it now
  // Closing the handle does not stop the thread; it only lets it run detached.
  CloseHandle(thread);
  return true;
}

}  // namespace tovrin::win
