/*
 * Runs one tool as a hidden child process and returns its standard output, standard error and exit
 * code. run builds the command line and an environment block, then makes two pipes whose write
 * ends are handed to the child, with the null device as its input. It reads both pipes to their
 * end at the same time before it waits for the exit.
 */
#include "tool_runner_win.hpp"

#include <algorithm>
#include <thread>
#include <vector>

#include "tovrin/base/command_line.hpp"
#include "win_util.hpp"

namespace tovrin::service {
namespace {

// Upper-cases ASCII letters only, so that names compare without regard to case: "Path" and "PATH"
// both give "PATH", and every other character stays as it is.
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

// The service's environment with the given variables set, sorted by name as the system keeps it.
std::vector<wchar_t> environment_block(const ToolCommand& command) {
  std::vector<std::wstring> entries;
  std::vector<std::wstring> replaced;
  // The command's names are upper-cased, so that an inherited "path" is dropped when the command
  // gives "PATH", rather than kept beside it.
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
  // The sort is stable, so a name the command gives twice keeps both entries in the order given.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::wstring& a, const std::wstring& b) {
                     return upper(env_name(a)) < upper(env_name(b));
                   });
  std::vector<wchar_t> out;
  for (const auto& entry : entries) {
    out.insert(out.end(), entry.begin(), entry.end());
    out.push_back(0);
  }
  // Each entry ends in a zero and the block ends in one more, so {"A=1"} gives A=1 and two zeros,
  // and an empty block is two zeros.
  if (entries.empty()) out.push_back(0);
  out.push_back(0);
  return out;
}

// Reads until ReadFile fails, as it does once every write end is closed, or until a read returns
// no bytes.
void read_all(HANDLE pipe, std::string& into) {
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) into.append(buffer, n);
}

}  // namespace

std::expected<ToolOutput, std::string> SystemToolRunner::run(const ToolCommand& command) {
  std::wstring wide_line = to_wide(base::command_line(command.program, command.args));
  auto env = environment_block(command);

  // Inheritable, because the pipes and the null device must reach the child.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE raw_out_r = nullptr, raw_out_w = nullptr, raw_err_r = nullptr, raw_err_w = nullptr;
  if (!CreatePipe(&raw_out_r, &raw_out_w, &inherit, 0))
    return std::unexpected(system_error_text(GetLastError()));
  UniqueHandle out_r(raw_out_r), out_w(raw_out_w);
  if (!CreatePipe(&raw_err_r, &raw_err_w, &inherit, 0))
    return std::unexpected(system_error_text(GetLastError()));
  UniqueHandle err_r(raw_err_r), err_w(raw_err_w);
  SetHandleInformation(out_r.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_r.get(), HANDLE_FLAG_INHERIT, 0);
  UniqueHandle in(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr));
  if (!in.valid()) return std::unexpected(system_error_text(GetLastError()));

  // Only these three handles go to the child, whatever else the process holds.
  HANDLE inherited[3] = {in.get(), out_w.get(), err_w.get()};
  SIZE_T attr_size = 0;
  // Asked with no list, the call only reports the size the list needs; the second call builds the
  // list in that storage.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  std::vector<unsigned char> attr_storage(attr_size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_storage.data());
  bool have_attrs = InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size) &&
                    UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                              inherited, sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in.get();
  si.StartupInfo.hStdOutput = out_w.get();
  si.StartupInfo.hStdError = err_w.get();
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
  // Without the list, the child is still started, but with no limit on which inheritable handles
  // it gets.
  if (have_attrs) {
    si.lpAttributeList = attrs;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessW(nullptr, wide_line.data(), nullptr, nullptr, TRUE, flags,
                                env.data(), nullptr, &si.StartupInfo, &pi);
  // Taken at once, because the cleanup below may change the last error.
  DWORD start_error = GetLastError();
  if (have_attrs) DeleteProcThreadAttributeList(attrs);
  if (!started) return std::unexpected(system_error_text(start_error));
  UniqueHandle process(pi.hProcess), thread(pi.hThread);
  // The child holds its own copies; ours would keep the pipes open after it ends.
  out_w.reset();
  err_w.reset();
  in.reset();

  ToolOutput result;
  // Standard error is drained on its own thread while this one drains standard output, so a child
  // that fills one pipe is not stuck while the other is read.
  std::thread err_reader([&] { read_all(err_r.get(), result.err); });
  read_all(out_r.get(), result.out);
  err_reader.join();
  // The pipes have ended, but the exit code is only read after the process itself has ended.
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  result.exit_code = code;
  return result;
}

}  // namespace tovrin::service
