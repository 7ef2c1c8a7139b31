#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <tovrin/webhost/plugins.hpp>

#include "tovrin/base/result.hpp"

#ifdef _WIN32
#include "tovrin/base/command_line.hpp"
#include "tovrin/win/text.hpp"
#endif

namespace tovrin::webhost {
namespace {

#ifdef _WIN32
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where Task Manager's Startup page (and Settings' Startup apps) keep the user's switch for each
// Run value: the first byte's lowest bit set means switched off; no value means on.
constexpr const wchar_t* kApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// The switched-on state as Windows writes it: 02, then eleven zero bytes.
constexpr BYTE kApprovedOn[12] = {2};

std::string registry_error(LSTATUS status) {
  return win::system_error_text(static_cast<DWORD>(status));
}

// Whether the user left the entry switched on there.
std::expected<bool, std::string> approved(const std::wstring& name) {
  BYTE data[256] = {};
  DWORD size = sizeof data;
  const LSTATUS s = RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, name.c_str(), RRF_RT_REG_BINARY,
                                 nullptr, data, &size);
  if (s == ERROR_FILE_NOT_FOUND) return true;
  // A value of another type or size is none that Windows wrote: it does not switch anything off.
  if (s == ERROR_UNSUPPORTED_TYPE || s == ERROR_MORE_DATA) return true;
  if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
  return size == 0 || (data[0] & 1) == 0;
}
#else
[[nodiscard]] std::expected<std::filesystem::path, std::string> autostart_dir() {
  if (const char* v = std::getenv("XDG_CONFIG_HOME");
      v && *v && std::filesystem::path(v).is_absolute()) {
    return std::filesystem::path(v) / "autostart";
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::unexpected(std::string("the home folder is unknown"));
  return std::filesystem::path(home) / ".config" / "autostart";
}

[[nodiscard]] std::expected<std::filesystem::path, std::string> desktop_file(
    const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) {
    return std::unexpected(fmt::format("invalid autostart name: {}", name));
  }
  TOVRIN_TRY(dir, autostart_dir());
  return *dir / (name + ".desktop");
}

// An Exec argument: quoted where it holds a reserved character, '%' doubled (field codes).
std::string quote_exec_arg(std::string_view arg) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
  if (quote) out += '"';
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// A desktop entry string value: backslash, newline, tab and carriage return escaped.
std::string escape_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}
#endif

}  // namespace

std::expected<std::filesystem::path, std::string> current_executable() {
#ifdef _WIN32
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::unexpected(win::system_error_text(GetLastError()));
    if (n < buf.size()) {
      buf.resize(n);
      return std::filesystem::path(buf);
    }
    buf.resize(buf.size() * 2);
  }
#else
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    return std::unexpected(fmt::format("the program's own path is unknown: {}", ec.message()));
  return p;
#endif
}

std::string autostart_command_line(const AutostartEntry& entry) {
#ifdef _WIN32
  const auto u8 = entry.executable.u8string();
  std::string line = base::quote_command_line_arg(std::string(u8.begin(), u8.end()), true);
  for (const auto& a : entry.args) line += " " + base::quote_command_line_arg(a);
  return line;
#else
  std::string line = quote_exec_arg(entry.executable.string());
  for (const auto& a : entry.args) line += " " + quote_exec_arg(a);
  return line;
#endif
}

std::expected<void, std::string> autostart_enable(const AutostartEntry& entry) {
#ifdef _WIN32
  if (entry.name.empty()) return std::unexpected(std::string("invalid autostart name"));
  HKEY key = nullptr;
  LSTATUS s = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr);
  if (s != ERROR_SUCCESS) return std::unexpected(win::system_error_text(static_cast<DWORD>(s)));
  const auto name = win::to_wide(entry.name);
  const auto value = win::to_wide(autostart_command_line(entry));
  s = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
  // Switched off in Task Manager earlier: turning it on here is the user's newer choice.
  TOVRIN_TRY(on, approved(name));
  if (!*on) {
    s = RegSetKeyValueW(HKEY_CURRENT_USER, kApprovedKey, name.c_str(), REG_BINARY, kApprovedOn,
                        sizeof kApprovedOn);
    if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
  }
  return {};
#else
  TOVRIN_TRY(file, desktop_file(entry.name));
  std::error_code ec;
  std::filesystem::create_directories(file->parent_path(), ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", file->parent_path().string(), ec.message()));
  const std::string text = fmt::format(
      "[Desktop Entry]\nType=Application\nVersion=1.0\nName={0}\nComment={0} startup script\n"
      "Exec={1}\nStartupNotify=false\nTerminal=false\n",
      escape_value(entry.name), escape_value(autostart_command_line(entry)));
  // Written aside and renamed, so a crash never leaves half an entry behind.
  auto tmp = *file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return std::unexpected(fmt::format("{}: cannot write", tmp.string()));
  }
  std::filesystem::rename(tmp, *file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return std::unexpected(fmt::format("{}: cannot write", file->string()));
  }
  return {};
#endif
}

std::expected<void, std::string> autostart_disable(const std::string& name) {
#ifdef _WIN32
  HKEY key = nullptr;
  LSTATUS s = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
  if (s == ERROR_FILE_NOT_FOUND) return {};
  if (s != ERROR_SUCCESS) return std::unexpected(win::system_error_text(static_cast<DWORD>(s)));
  const auto wide = win::to_wide(name);
  s = RegDeleteValueW(key, wide.c_str());
  RegCloseKey(key);
  if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return std::unexpected(registry_error(s));
  // Task Manager's switch for the entry goes with it.
  s = RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovedKey, wide.c_str());
  if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return std::unexpected(registry_error(s));
  return {};
#else
  TOVRIN_TRY(file, desktop_file(name));
  std::error_code ec;
  std::filesystem::remove(*file, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", file->string(), ec.message()));
  return {};
#endif
}

std::expected<bool, std::string> autostart_is_enabled(const std::string& name) {
#ifdef _WIN32
  DWORD size = 0;
  const auto wide = win::to_wide(name);
  const LSTATUS s =
      RegGetValueW(HKEY_CURRENT_USER, kRunKey, wide.c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &size);
  if (s == ERROR_FILE_NOT_FOUND) return false;
  if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
  // The Run value alone does not start it: the user may have switched it off in Task Manager.
  return approved(wide);
#else
  TOVRIN_TRY(file, desktop_file(name));
  std::error_code ec;
  const bool exists = std::filesystem::is_regular_file(*file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return std::unexpected(fmt::format("{}: {}", file->string(), ec.message()));
  }
  return exists;
#endif
}

namespace {

class AutostartPlugin final : public Plugin {
 public:
  explicit AutostartPlugin(AutostartOptions options) : options_(std::move(options)) {}

  std::string_view name() const override { return "autostart"; }

  std::expected<void, std::string> setup(App& app) override {
    if (!options_.name) options_.name = app.context().product_name;
    return {};
  }

  bool handle(App&, Invocation& call) override {
    if (call.command == "enable") {
      auto exe = options_.executable
                     ? std::expected<std::filesystem::path, std::string>(*options_.executable)
                     : current_executable();
      if (!exe) {
        call.resolver.reject(exe.error());
        return true;
      }
      settle(call.resolver, autostart_enable({*options_.name, *exe, options_.args}));
      return true;
    }
    if (call.command == "disable") {
      settle(call.resolver, autostart_disable(*options_.name));
      return true;
    }
    if (call.command == "is_enabled") {
      auto r = autostart_is_enabled(*options_.name);
      if (r) {
        call.resolver.resolve(*r);
      } else {
        call.resolver.reject(r.error());
      }
      return true;
    }
    return false;
  }

 private:
  static void settle(Resolver& r, const std::expected<void, std::string>& result) {
    if (result) {
      r.resolve(nullptr);
    } else {
      r.reject(result.error());
    }
  }

  AutostartOptions options_;
};

}  // namespace

std::unique_ptr<Plugin> autostart_plugin(AutostartOptions options) {
  return std::make_unique<AutostartPlugin>(std::move(options));
}

}  // namespace tovrin::webhost
