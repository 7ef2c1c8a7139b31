/*
 * Starts child processes through one CreateProcessW wrapper, create, which run_tool_captured,
 * run_tool and start_program all use. When handles are given, create lists the inheritable ones in
 * a PROC_THREAD_ATTRIBUTE_HANDLE_LIST, and the two waiting runners call it while holding
 * spawn_mutex. run_tool_captured makes two pipes and a NUL input, marks the child's ends
 * inheritable only under the lock, and closes its own copies right after creation. It then drains
 * standard error on a second thread while this thread drains standard output, and waits for the
 * exit code last.
 */
#include "process.hpp"

#include <mutex>
#include <thread>

#include "tovrin/base/command_line.hpp"
#include "unique_handle.hpp"
#include "win32_text.hpp"

namespace tovrin::platform_windows {
namespace {

// Only the handles meant for the child may be inheritable while it is created: otherwise a tool
// started at the same moment on another thread would inherit our pipe ends and keep them open
// until it exits. The handle list says the same to Windows; the lock covers systems that
// ignore it.
std::mutex& spawn_mutex() {
  // A function-local static is built on the first call, and C++ makes that first construction
  // thread-safe.
  static std::mutex m;
  return m;
}

// Null or INVALID_HANDLE_VALUE members are allowed; create passes them to STARTUPINFO but leaves
// them out of the handle list.
struct ChildHandles {
  HANDLE in = nullptr, out = nullptr, err = nullptr;
};

// 0, or the error of CreateProcessW.
DWORD create(const std::wstring& program, const std::vector<std::wstring>& args, DWORD flags,
             const ChildHandles* handles, PROCESS_INFORMATION& pi) {
  // CreateProcessW may write into the command line buffer, so it gets line.data() from a mutable
  // std::wstring.
  std::wstring line = base::command_line(program, args);
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(si);
  std::vector<HANDLE> inherit;
  std::vector<char> attr_buffer;
  bool inherit_handles = false;
  if (handles) {
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = handles->in;
    si.StartupInfo.hStdOutput = handles->out;
    si.StartupInfo.hStdError = handles->err;
    // Only handles that are currently inheritable are listed, each once, because run_tool's
    // standard output and error may be the same handle.
    for (HANDLE h : {handles->in, handles->out, handles->err}) {
      if (!h || h == INVALID_HANDLE_VALUE) continue;
      DWORD info = 0;
      if (!GetHandleInformation(h, &info) || !(info & HANDLE_FLAG_INHERIT)) continue;
      bool seen = false;
      for (HANDLE x : inherit) seen = seen || x == h;
      if (!seen) inherit.push_back(h);
    }
    // With nothing to list, bInheritHandles stays FALSE and the child inherits no handles.
    inherit_handles = !inherit.empty();
  }
  if (inherit_handles) {
    SIZE_T size = 0;
    // The first call only reports the buffer size for one attribute; the second call builds the
    // list in that buffer.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attr_buffer.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.data());
    if (InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                    inherit.size() * sizeof(HANDLE), nullptr, nullptr)) {
        si.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
      } else {
        // If the list cannot be filled, it is freed and not attached, and creation goes ahead
        // without EXTENDED_STARTUPINFO_PRESENT.
        DeleteProcThreadAttributeList(list);
      }
    }
  }
  BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit_handles, flags, nullptr,
                           nullptr, &si.StartupInfo, &pi);
  // GetLastError is read before DeleteProcThreadAttributeList, which could overwrite it.
  DWORD error = ok ? 0 : GetLastError();
  if (si.lpAttributeList) DeleteProcThreadAttributeList(si.lpAttributeList);
  return error;
}

// Reads in 8 KiB chunks until ReadFile fails or returns 0 bytes, which on a pipe happens once
// every write end is closed.
void read_all(HANDLE h, std::string& out) {
  char buffer[8192];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
}

// Waits without a time limit, then closes both handles of pi, so pi must not be used afterwards;
// if the exit code cannot be read, 0 is returned.
DWORD wait_exit(const PROCESS_INFORMATION& pi) {
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// The pipe is created non-inheritable; the write end becomes inheritable only under spawn_mutex in
// run_tool_captured. On failure both ends stay empty.
UniqueHandle inheritable_pipe(UniqueHandle& read_end) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, FALSE};
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return UniqueHandle();
  read_end = UniqueHandle(r);
  return UniqueHandle(w);
}

}  // namespace

std::expected<ToolOutput, std::string> run_tool_captured(const std::wstring& program,
                                                         const std::vector<std::wstring>& args) {
  UniqueHandle out_read, err_read;
  UniqueHandle out_write = inheritable_pipe(out_read);
  UniqueHandle err_write = inheritable_pipe(err_read);
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, FALSE};
  // The child's standard input is the NUL device, opened for reading and non-inheritable until the
  // lock is taken.
  UniqueHandle null_in(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                   OPEN_EXISTING, 0, nullptr));
  if (!out_write.get() || !err_write.get() || !null_in.get()) {
    return std::unexpected(system_error_text(GetLastError()));
  }

  PROCESS_INFORMATION pi{};
  DWORD error = 0;
  {
    std::lock_guard lock(spawn_mutex());
    // The inherit flag is set only inside the lock, and these handles are closed before the lock
    // is released, so no other spawn here can see them inheritable.
    for (HANDLE h : {out_write.get(), err_write.get(), null_in.get()}) {
      SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    ChildHandles handles{null_in.get(), out_write.get(), err_write.get()};
    error = create(program, args, CREATE_NO_WINDOW, &handles, pi);
    // Our copies of the child's ends go at once, so the reads end when the child's do.
    out_write.reset();
    err_write.reset();
    null_in.reset();
  }
  if (error) return std::unexpected(system_error_text(error));

  ToolOutput result;
  // Each thread writes a different field of result; join must come before result is read or
  // returned.
  std::thread err_reader([&] { read_all(err_read.get(), result.err); });
  read_all(out_read.get(), result.out);
  err_reader.join();
  // The exit is waited for only after both pipes have reached their end.
  result.exit_code = wait_exit(pi);
  return result;
}

std::expected<DWORD, std::string> run_tool(const std::wstring& program,
                                           const std::vector<std::wstring>& args) {
  PROCESS_INFORMATION pi{};
  DWORD error = 0;
  {
    std::lock_guard lock(spawn_mutex());
    // This process's own standard handles; only those already inheritable reach the child.
    ChildHandles handles{GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                         GetStdHandle(STD_ERROR_HANDLE)};
    error = create(program, args, CREATE_NO_WINDOW, &handles, pi);
  }
  if (error) return std::unexpected(system_error_text(error));
  return wait_exit(pi);
}

std::expected<void, std::string> start_program(const std::wstring& program,
                                               const std::wstring& argument) {
  PROCESS_INFORMATION pi{};
  // No handles are given, so no lock is taken and nothing is inherited; creation flags are 0.
  if (DWORD error = create(program, {argument}, 0, nullptr, pi)) {
    return std::unexpected(system_error_text(error));
  }
  // Both handles are closed at once; the started process keeps running.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

}  // namespace tovrin::platform_windows
