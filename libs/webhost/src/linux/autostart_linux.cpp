// Autostart on Linux: an XDG autostart desktop file.
#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <tovrin/webhost/plugins.hpp>

#include "tovrin/base/result.hpp"

namespace tovrin::webhost {
namespace {

// XDG_CONFIG_HOME counts only when it is set, non-empty and absolute; otherwise the folder is
// $HOME/.config/autostart, and an unset or empty HOME is an error.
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
  // A name with '/' could reach outside the autostart folder, so it is refused along with an empty
  // one; "app" maps to <dir>/app.desktop.
  if (name.empty() || name.find('/') != std::string::npos) {
    return std::unexpected(fmt::format("invalid autostart name: {}", name));
  }
  TOVRIN_TRY(dir, autostart_dir());
  return *dir / (name + ".desktop");
}

// An Exec argument: quoted where it holds a reserved character, '%' doubled (field codes).
std::string quote_exec_arg(std::string_view arg) {
  // Inside quotes, '"', '`', '$' and '\' get a backslash, and '%' is doubled whether quoted or
  // not: a b%c becomes "a b%%c", and 50% becomes 50%% with no quotes.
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
  // Applied on top of quote_exec_arg for the Exec line, so each backslash it added is doubled
  // again: a"b becomes "a\"b" and then "a\\"b" in the file.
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

}  // namespace

std::expected<std::filesystem::path, std::string> current_executable() {
  std::error_code ec;
  // On Linux the running program is the target of the symlink /proc/self/exe.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    return std::unexpected(fmt::format("the program's own path is unknown: {}", ec.message()));
  return p;
}

std::string autostart_command_line(const AutostartEntry& entry) {
  // The executable is quoted like any argument, and the arguments are joined with single spaces.
  std::string line = quote_exec_arg(entry.executable.string());
  for (const auto& a : entry.args) line += " " + quote_exec_arg(a);
  return line;
}

std::expected<void, std::string> autostart_enable(const AutostartEntry& entry) {
  TOVRIN_TRY(file, desktop_file(entry.name));
  std::error_code ec;
  std::filesystem::create_directories(file->parent_path(), ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", file->parent_path().string(), ec.message()));
  // {0} is the escaped name, used for both Name and Comment.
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
    // Flushed and checked before the stream closes, since a failure on close would otherwise go
    // unseen.
    out.flush();
    if (!out) return std::unexpected(fmt::format("{}: cannot write", tmp.string()));
  }
  // rename replaces any existing entry in one step; on failure the temporary file is removed so no
  // .tmp is left behind.
  std::filesystem::rename(tmp, *file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return std::unexpected(fmt::format("{}: cannot write", file->string()));
  }
  return {};
}

std::expected<void, std::string> autostart_disable(const std::string& name) {
  TOVRIN_TRY(file, desktop_file(name));
  std::error_code ec;
  // remove reports no error for a missing file, so disabling an entry that does not exist
  // succeeds.
  std::filesystem::remove(*file, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", file->string(), ec.message()));
  return {};
}

std::expected<bool, std::string> autostart_is_enabled(const std::string& name) {
  TOVRIN_TRY(file, desktop_file(name));
  std::error_code ec;
  const bool exists = std::filesystem::is_regular_file(*file, ec);
  // A missing file or folder means not enabled, and so does a path that exists but is not a
  // regular file; any other error is reported.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return std::unexpected(fmt::format("{}: {}", file->string(), ec.message()));
  }
  return exists;
}

}  // namespace tovrin::webhost
