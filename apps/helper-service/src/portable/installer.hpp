#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::service {

// The control manager, the file system and the console as the installer command line uses them;
// the seam that lets every branch be tried without an elevated Windows.
class InstallerSystem {
 public:
  virtual ~InstallerSystem() = default;
  // Every error below is the system's text ("Access is denied. (os error 5)"), with what failed
  // in front where the method's comment says so.
  // Connects to the local control manager, with the right to create services when `create`.
  [[nodiscard]] virtual std::expected<void, std::string> open_manager(bool create) = 0;
  // Stops the service "tovrin" and waits until it has stopped and its process has ended (as long
  // as the service reports progress), then deletes it. "open service: ", "stop service: " or
  // "delete service: " in front.
  [[nodiscard]] virtual std::expected<void, std::string> remove_service() = 0;
  // Creates the service with this image path and keeps it open for the two calls after.
  [[nodiscard]] virtual std::expected<void, std::string> create_service(
      const std::string& image_path) = 0;
  virtual void set_service_description() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_service() = 0;
  // Hands the process to the control manager; false when it was not started by it.
  virtual bool run_dispatcher() = 0;

  [[nodiscard]] virtual std::expected<std::filesystem::path, std::string> own_path() = 0;
  virtual std::optional<std::string> program_files() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> create_folders(
      const std::filesystem::path& folder) = 0;
  virtual bool is_file(const std::filesystem::path& path) = 0;
  // Replaces an existing target; the error is the system's text.
  [[nodiscard]] virtual std::expected<void, std::string> copy_file(
      const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // One line each, line feed added.
  virtual void out(std::string_view line) = 0;
  virtual void err(std::string_view line) = 0;
};

inline constexpr char kServiceDisplayName[] = "Tovrin helper service";
inline constexpr char kServiceDescription[] =
    "Makes the few changes Tovrin needs admin rights for, only when you confirm them in the app.";

// ProgramFiles joined with "Tovrin", or "ProgramFiles is not set".
[[nodiscard]] std::expected<std::filesystem::path, std::string> install_dir(
    const std::optional<std::string>& program_files);

// The command line: no argument runs the service, "install" or "uninstall"; returns the exit code
// (0 done, 1 failed, 2 unknown command). `args` are the arguments after the program's name.
int run_cli(const std::vector<std::string>& args, InstallerSystem& system);

// The process's own command line against the real system.
int run_cli();

}  // namespace tovrin::service
