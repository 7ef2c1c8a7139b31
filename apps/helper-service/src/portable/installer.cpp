/*
 * Implements the service executable's command line over InstallerSystem. Without arguments the
 * process is handed to the control manager. "install" opens the manager with create rights and
 * removes any old service. It then copies this executable and the app executables beside it into
 * ProgramFiles\Tovrin, and creates and starts a service that runs the copy. "uninstall" removes
 * the service and leaves the files. Each failure writes one error line and gives exit code 1.
 */
#include "installer.hpp"

#include <fmt/format.h>

#include "tovrin/base/command_line.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/protocol/names.hpp"
#include "tovrin/protocol/quoted.hpp"

namespace tovrin::service {
namespace {

// u8string holds char8_t, so its bytes are copied into a std::string for formatting and the
// command line.
std::string utf8(const std::filesystem::path& p) {
  auto s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Returns 1 so callers can return the exit code directly.
int fail(InstallerSystem& system, std::string_view message) {
  system.err(message);
  return 1;
}

int not_elevated(InstallerSystem& system, std::string_view why) {
  return fail(system, fmt::format("Run this as administrator ({}).", why));
}

int install(InstallerSystem& system) {
  // A failure to open the manager is reported as lacking administrator rights, with the system's
  // text in parentheses.
  if (auto opened = system.open_manager(true); !opened) return not_elevated(system, opened.error());
  // Usually there is none; a running one is stopped, and its process has ended, before its
  // files are replaced.
  base::ignore_error(system.remove_service(), "there is usually no old service to remove");
  auto own = system.own_path();
  if (!own) return fail(system, own.error());
  auto dir = install_dir(system.program_files());
  if (!dir) return fail(system, dir.error());
  if (auto made = system.create_folders(*dir); !made) return fail(system, made.error());

  auto target = *dir / std::u8string(protocol::kServiceExecutable.begin(),
                                     protocol::kServiceExecutable.end());
  // Skips the copy when the installer already runs from the install folder, so a file is not
  // copied onto itself.
  if (*own != target) {
    if (auto copied = system.copy_file(*own, target); !copied) {
      return fail(system, "copy service: " + copied.error());
    }
  }
  if (own->has_parent_path()) {
    for (auto app : protocol::kAppExecutables) {
      std::u8string name(app.begin(), app.end());
      auto from = own->parent_path() / name;
      auto to = *dir / name;
      // App executables missing beside the installer are skipped, as is one that is already the
      // target.
      if (!system.is_file(from) || from == to) continue;
      if (auto copied = system.copy_file(from, to); !copied) {
        return fail(system, fmt::format("copy {}: {}", app, copied.error()));
      }
    }
  }
  // The image path is quoted so that a space in the folder path stays part of one argument.
  if (auto created = system.create_service(base::quote_command_line_arg(utf8(target))); !created) {
    return fail(system, "create service: " + created.error());
  }
  // Its outcome is not checked; the install goes on.
  system.set_service_description();
  if (auto started = system.start_service(); !started) {
    return fail(system, "start service: " + started.error());
  }
  system.out("Installed and started. Open the app from " + utf8(*dir));
  return 0;
}

int uninstall(InstallerSystem& system) {
  if (auto opened = system.open_manager(false); !opened) {
    return not_elevated(system, opened.error());
  }
  // Unlike install, uninstall fails when there is no service to remove.
  if (auto removed = system.remove_service(); !removed) return fail(system, removed.error());
  auto dir = install_dir(system.program_files());
  if (!dir) return fail(system, dir.error());
  system.out(fmt::format("Service removed. The files in {} can now be deleted.", utf8(*dir)));
  return 0;
}

}  // namespace

std::expected<std::filesystem::path, std::string> install_dir(
    const std::optional<std::string>& program_files) {
  // ProgramFiles unset gives the error text instead of a path.
  if (!program_files) return std::unexpected("ProgramFiles is not set");
  std::u8string base(program_files->begin(), program_files->end());
  return std::filesystem::path(base) / "Tovrin";
}

int run_cli(const std::vector<std::string>& args, InstallerSystem& system) {
  if (args.empty()) {
    // false means the process was not started by the control manager, so the usage lines are
    // printed.
    if (system.run_dispatcher()) return 0;
    system.err("This is a Windows service. To set it up, run as administrator:");
    system.err("  tovrin-service install");
    return 1;
  }
  if (args[0] == "install") return install(system);
  if (args[0] == "uninstall") return uninstall(system);
  // Quoted, so the unknown argument is shown as text.
  system.err(
      fmt::format("unknown command {}; use install or uninstall", protocol::quoted_text(args[0])));
  return 2;
}

}  // namespace tovrin::service
