#pragma once

// Where the system's own programs live. Every program we start is named by one of these absolute
// paths (and given to CreateProcessW as the application name), never by a bare file name: the
// search for executables would take a program planted in the current folder or on PATH first.
#include <string>
#include <string_view>

namespace tovrin::win {

// GetSystemDirectoryW, e.g. "C:\Windows\system32".
std::string system_folder();
// GetSystemWindowsDirectoryW: the shared Windows folder, never a user's private copy.
std::string windows_folder();
// The machine's Program Files folder as the system keeps it (a fixed known folder, not the
// ProgramFiles variable, which whoever starts us can set); empty when the system cannot tell.
std::string program_files_folder();

// A console tool of the system folder: system_tool("ipconfig.exe").
std::string system_tool(std::string_view file_name);
// Windows PowerShell: <system folder>\WindowsPowerShell\v1.0\powershell.exe.
std::string powershell_program();
// <Windows folder>\explorer.exe.
std::string explorer_program();
// The Defender command-line scanner in Defender's own folder under Program Files; empty when
// that folder cannot be determined.
std::string defender_scanner_program();

}  // namespace tovrin::win
