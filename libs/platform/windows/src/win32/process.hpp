#pragma once

// Starting programs. Console tools run without a window (CREATE_NO_WINDOW) and are waited for
// without a time limit; explorer.exe and the browsers start normally and are left alone.
// A program named by its file name alone is found by the Windows search for executables (the
// program's own folder, the system folders, then PATH). Failures to start come back as the
// system error text.
#include <windows.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::platform_windows {

struct ToolOutput {
  DWORD exit_code = 0;
  std::string out;  // standard output, bytes as written
  std::string err;  // standard error, bytes as written
};

// Standard input from the null device; standard output and error captured in full, both
// drained at once so a tool that fills one of them never stalls.
std::expected<ToolOutput, std::string> run_tool_captured(const std::wstring& program,
                                                         const std::vector<std::wstring>& args);

// The tool inherits our standard handles; only its exit code counts.
std::expected<DWORD, std::string> run_tool(const std::wstring& program,
                                           const std::vector<std::wstring>& args);

// Default creation flags, not waited for; the process handles are closed at once.
std::expected<void, std::string> start_program(const std::wstring& program,
                                               const std::wstring& argument);

}  // namespace tovrin::platform_windows
