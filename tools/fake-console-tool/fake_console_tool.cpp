// A stand-in for the Windows console tools that Wine lacks or that tests must script
// (powershell.exe, and copies of this program named ping.exe, ipconfig.exe, ...).
//
// The program takes its name from its own file name (without ".exe") and reads its script from
// %TOVRIN_FAKE_TOOLS%\<name>.json:
//   {"rules": [{"match": "Get-NetAdapter", "stdout": "...", "stderr": "...", "exit": 0}, ...],
//    "default": {"stdout": "", "stderr": "no rule", "exit": 1}}
// The first rule whose "match" text occurs in the command line (the arguments after the program,
// joined with blanks) decides what it writes and its exit code. Each run appends one JSON line to
// %TOVRIN_FAKE_TOOLS%\<name>.log: {"args": [...], "env": {every QVR_* variable}, "path": its own
// full path}. A rule with "hang": true stands in for a tool that never ends: it starts a copy of
// itself that writes its process id to %TOVRIN_FAKE_TOOLS%\<name>.grandchild, then both sleep
// forever. With "leave": true it starts that copy the same way, waits until the id is written,
// and then goes on as usual. "repeat": n writes stdout and stderr n times over.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring own_path() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

std::wstring own_name() {
  std::wstring p = own_path();
  auto slash = p.find_last_of(L"\\/");
  if (slash != std::wstring::npos) p = p.substr(slash + 1);
  auto dot = p.rfind(L'.');
  if (dot != std::wstring::npos) p = p.substr(0, dot);
  return p;
}

void write_all(HANDLE handle, const std::string& bytes) {
  DWORD written = 0;
  std::size_t done = 0;
  while (done < bytes.size() &&
         WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                   nullptr) &&
         written > 0) {
    done += written;
  }
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8(argv[i]));
  std::string command_line;
  for (const auto& arg : args) {
    if (!command_line.empty()) command_line += ' ';
    command_line += arg;
  }

  wchar_t folder_buf[32768];
  DWORD len = GetEnvironmentVariableW(L"TOVRIN_FAKE_TOOLS", folder_buf, 32768);
  if (len == 0) {
    std::fputs("TOVRIN_FAKE_TOOLS is not set\n", stderr);
    return 99;
  }
  std::wstring folder(folder_buf, len);
  std::wstring name = own_name();
  if (argc == 2 && std::wstring(argv[1]) == L"--grandchild") {
    std::ofstream(std::filesystem::path(folder) / (name + L".grandchild"), std::ios::binary)
        << GetCurrentProcessId();
    Sleep(INFINITE);
  }

  nlohmann::json env = nlohmann::json::object();
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
      std::wstring entry(p);
      auto eq = entry.find(L'=', 1);
      if (eq == std::wstring::npos) continue;
      std::wstring key = entry.substr(0, eq);
      if (key.rfind(L"QVR_", 0) == 0) env[utf8(key)] = utf8(entry.substr(eq + 1));
    }
    FreeEnvironmentStringsW(block);
  }
  {
    std::ofstream log(std::filesystem::path(folder) / (name + L".log"),
                      std::ios::app | std::ios::binary);
    log << nlohmann::json{{"args", args}, {"env", env}, {"path", utf8(own_path())}}.dump() << '\n';
  }

  std::ifstream in(std::filesystem::path(folder) / (name + L".json"), std::ios::binary);
  nlohmann::json script = nlohmann::json::object();
  if (in) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    script = nlohmann::json::parse(text, nullptr, false);
  }
  nlohmann::json chosen =
      script.value("default", nlohmann::json{{"stderr", "no rule\n"}, {"exit", 1}});
  for (const auto& rule : script.value("rules", nlohmann::json::array())) {
    if (command_line.find(rule.value("match", std::string())) != std::string::npos) {
      chosen = rule;
      break;
    }
  }
  if (chosen.value("hang", false) || chosen.value("leave", false)) {
    std::wstring self = own_path();
    std::wstring line = L"\"" + self + L"\" --grandchild";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    if (chosen.value("hang", false)) Sleep(INFINITE);
    auto written = std::filesystem::path(folder) / (name + L".grandchild");
    for (int i = 0;
         i < 200 && !(std::filesystem::exists(written) && std::filesystem::file_size(written) > 0);
         ++i) {
      Sleep(50);
    }
  }
  // "repeat": n writes each stream n times over: a tool that floods its output.
  const long long repeat = chosen.value("repeat", 1LL);
  const std::string out_text = chosen.value("stdout", std::string());
  const std::string err_text = chosen.value("stderr", std::string());
  for (long long i = 0; i < repeat; ++i) {
    write_all(GetStdHandle(STD_OUTPUT_HANDLE), out_text);
    write_all(GetStdHandle(STD_ERROR_HANDLE), err_text);
  }
  return chosen.value("exit", 0);
}
