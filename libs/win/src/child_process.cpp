#include "tovrin/win/child_process.hpp"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "tovrin/base/command_line.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::win {
namespace {

// Only the handles meant for the child may be inheritable while it is created: otherwise a tool
// started at the same moment on another thread would inherit our pipe ends and keep them open
// until it exits. The handle list says the same to Windows; the lock covers systems that
// ignore it.
std::mutex& spawn_mutex() {
  static std::mutex m;
  return m;
}

std::wstring upper(std::wstring_view s) {
  std::wstring out(s);
  for (auto& c : out) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
  }
  return out;
}

std::wstring_view env_name(std::wstring_view entry) {
  // A leading "=" belongs to the name (the per-drive folders "=C:=C:\...").
  auto eq = entry.find(L'=', 1);
  return eq == std::wstring_view::npos ? entry : entry.substr(0, eq);
}

// Our environment with the given variables set, sorted by name as the system keeps it.
std::vector<wchar_t> environment_block(const base::ToolCommand& command) {
  std::vector<std::wstring> entries;
  std::vector<std::wstring> replaced;
  for (const auto& [name, value] : command.env) replaced.push_back(upper(to_wide(name)));
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (wchar_t* p = block; *p != 0; p += wcslen(p) + 1) {
      std::wstring entry(p);
      if (std::find(replaced.begin(), replaced.end(), upper(env_name(entry))) != replaced.end()) {
        continue;
      }
      entries.push_back(std::move(entry));
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : command.env)
    entries.push_back(to_wide(name) + L"=" + to_wide(value));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::wstring& a, const std::wstring& b) {
                     return upper(env_name(a)) < upper(env_name(b));
                   });
  std::vector<wchar_t> out;
  for (const auto& entry : entries) {
    out.insert(out.end(), entry.begin(), entry.end());
    out.push_back(0);
  }
  if (entries.empty()) out.push_back(0);
  out.push_back(0);
  return out;
}

struct StdHandles {
  HANDLE in = nullptr, out = nullptr, err = nullptr;
};

// "C:\..." or "\\server\...": CreateProcessW completes any other name from the current folder.
bool is_absolute(std::string_view path) {
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':' && slash(path[2])) {
    return true;
  }
  return path.size() >= 3 && slash(path[0]) && slash(path[1]) && !slash(path[2]);
}

// 0, or the error of CreateProcessW. `handles` null: the child gets no standard handles of ours.
DWORD create(const std::string& program, const std::vector<std::string>& args, DWORD flags,
             const StdHandles* handles, wchar_t* env, PROCESS_INFORMATION& pi) {
  if (!is_absolute(program)) return ERROR_BAD_PATHNAME;
  std::wstring application = to_wide(program);
  std::vector<std::wstring> wide_args;
  for (const auto& a : args) wide_args.push_back(to_wide(a));
  std::wstring line = base::command_line(application, wide_args);
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(si);
  std::vector<HANDLE> inherit;
  std::vector<char> attr_buffer;
  if (handles) {
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = handles->in;
    si.StartupInfo.hStdOutput = handles->out;
    si.StartupInfo.hStdError = handles->err;
    for (HANDLE h : {handles->in, handles->out, handles->err}) {
      if (!h || h == INVALID_HANDLE_VALUE) continue;
      DWORD info = 0;
      if (!GetHandleInformation(h, &info) || !(info & HANDLE_FLAG_INHERIT)) continue;
      if (std::find(inherit.begin(), inherit.end(), h) == inherit.end()) inherit.push_back(h);
    }
  }
  bool inherit_handles = !inherit.empty();
  if (inherit_handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attr_buffer.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.data());
    if (InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                    inherit.size() * sizeof(HANDLE), nullptr, nullptr)) {
        si.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
      } else {
        DeleteProcThreadAttributeList(list);
      }
    }
  }
  if (env) flags |= CREATE_UNICODE_ENVIRONMENT;
  // The application name is the absolute path: nothing is searched for.
  BOOL ok = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, inherit_handles,
                           flags, env, nullptr, &si.StartupInfo, &pi);
  DWORD error = ok ? 0 : GetLastError();
  if (si.lpAttributeList) DeleteProcThreadAttributeList(si.lpAttributeList);
  return error;
}

// Reads the stream to its end, keeping what base::capture keeps: a tool that floods it costs
// one buffer, not what it writes.
void read_all(HANDLE h, std::string& out, std::uint64_t& dropped) {
  char buffer[8192];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    base::capture(out, dropped, std::string_view(buffer, got));
  }
}

// A non-inheritable pipe; the caller makes the child's end inheritable under the spawn lock.
bool make_pipe(UniqueHandle& read_end, UniqueHandle& write_end) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, FALSE};
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return false;
  read_end.reset(r);
  write_end.reset(w);
  return true;
}

// A job that kills every process in it when its last handle closes, and lets none break away.
UniqueHandle kill_on_close_job() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits)) {
    return UniqueHandle();
  }
  return job;
}

}  // namespace

base::ToolResult SystemToolRunner::run(const base::ToolCommand& command) {
  UniqueHandle job = kill_on_close_job();
  if (!job) return std::unexpected(system_error_text(GetLastError()));

  const bool captured = command.streams == base::Streams::captured;
  UniqueHandle out_read, out_write, err_read, err_write, null_in;
  StdHandles handles{GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                     GetStdHandle(STD_ERROR_HANDLE)};
  if (captured) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, FALSE};
    null_in.reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                              OPEN_EXISTING, 0, nullptr));
    if (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write) || !null_in) {
      return std::unexpected(system_error_text(GetLastError()));
    }
    handles = {null_in.get(), out_write.get(), err_write.get()};
  }
  std::vector<wchar_t> env;
  if (!command.env.empty()) env = environment_block(command);

  PROCESS_INFORMATION pi{};
  DWORD error = 0;
  {
    std::lock_guard lock(spawn_mutex());
    if (captured) {
      for (HANDLE h : {out_write.get(), err_write.get(), null_in.get()}) {
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      }
    }
    // Suspended until it is in the job, so not even its first child can escape it.
    error = create(command.program, command.args, CREATE_NO_WINDOW | CREATE_SUSPENDED, &handles,
                   env.empty() ? nullptr : env.data(), pi);
    // Our copies of the child's ends go at once, so the reads end when the child's do.
    out_write.reset();
    err_write.reset();
    null_in.reset();
  }
  if (error) return std::unexpected(system_error_text(error));
  UniqueHandle process(pi.hProcess), thread(pi.hThread);
  if (!AssignProcessToJobObject(job.get(), process.get())) {
    DWORD assign_error = GetLastError();
    TerminateProcess(process.get(), 1);
    return std::unexpected(system_error_text(assign_error));
  }
  ResumeThread(thread.get());
  thread.reset();

  base::ToolOutput result;
  std::thread out_reader, err_reader;
  if (captured) {
    out_reader = std::thread([&] { read_all(out_read.get(), result.out, result.out_dropped); });
    err_reader = std::thread([&] { read_all(err_read.get(), result.err, result.err_dropped); });
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(command.deadline).count();
  DWORD wait = ms <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
  bool finished = WaitForSingleObject(process.get(), wait) == WAIT_OBJECT_0;
  // Ends the tree: on expiry the tool and all it started, otherwise whatever it left running
  // (which would also hold our pipes open).
  TerminateJobObject(job.get(), 1);
  if (!finished) WaitForSingleObject(process.get(), 10000);
  if (captured) {
    out_reader.join();
    err_reader.join();
  }
  if (!finished) return std::unexpected(base::deadline_text(command.program, command.deadline));
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  result.exit_code = code;
  return result;
}

std::expected<void, std::string> start_program(const std::string& program,
                                               const std::vector<std::string>& args) {
  PROCESS_INFORMATION pi{};
  if (DWORD error = create(program, args, 0, nullptr, nullptr, pi)) {
    return std::unexpected(system_error_text(error));
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

}  // namespace tovrin::win
