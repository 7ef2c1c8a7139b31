#include "installer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tovrin::service {
namespace {

namespace fs = std::filesystem;

// Records every step; each step can be told to fail.
class FakeInstaller : public InstallerSystem {
 public:
  std::vector<std::string> steps;
  std::vector<std::string> out_lines, err_lines;
  std::set<std::string> failing;
  fs::path own = fs::path("C:\\Users\\me\\Downloads") / "tovrin-service.exe";
  std::optional<std::string> program_files_value = "C:\\Program Files";
  std::set<fs::path> files;
  std::string image_path;

  bool fails(const std::string& step) { return failing.count(step) > 0; }

  static std::unexpected<std::string> denied() {
    return std::unexpected(std::string("Access is denied. (os error 5)"));
  }

  std::expected<void, std::string> open_manager(bool create) override {
    steps.push_back(create ? "open manager to create" : "open manager");
    if (fails("open manager")) return denied();
    return {};
  }
  std::expected<void, std::string> remove_service() override {
    steps.push_back("remove");
    if (fails("remove")) {
      return std::unexpected(
          "open service: The specified service does not exist as an installed "
          "service. (os error 1060)");
    }
    return {};
  }
  std::expected<void, std::string> create_service(const std::string& image) override {
    steps.push_back("create");
    image_path = image;
    if (fails("create")) {
      return std::unexpected(
          std::string("The specified service has been marked for deletion. (os error 1072)"));
    }
    return {};
  }
  void set_service_description() override { steps.push_back("describe"); }
  std::expected<void, std::string> start_service() override {
    steps.push_back("start");
    if (fails("start")) return denied();
    return {};
  }
  bool run_dispatcher() override {
    steps.push_back("dispatch");
    return !fails("dispatch");
  }
  std::expected<fs::path, std::string> own_path() override {
    if (fails("own path")) return std::unexpected("Access is denied. (os error 5)");
    return own;
  }
  std::optional<std::string> program_files() override { return program_files_value; }
  std::expected<void, std::string> create_folders(const fs::path& folder) override {
    steps.push_back("mkdir " + folder.string());
    if (fails("mkdir")) return std::unexpected("Access is denied. (os error 5)");
    return {};
  }
  bool is_file(const fs::path& path) override { return files.count(path) > 0; }
  std::expected<void, std::string> copy_file(const fs::path& from, const fs::path& to) override {
    steps.push_back("copy " + from.filename().string() + " -> " + to.parent_path().string());
    if (fails("copy " + from.filename().string())) {
      return std::unexpected(
          "The process cannot access the file because it is being used by another process. (os "
          "error 32)");
    }
    return {};
  }
  void out(std::string_view line) override { out_lines.emplace_back(line); }
  void err(std::string_view line) override { err_lines.emplace_back(line); }
};

const std::string kDir = (fs::path("C:\\Program Files") / "Tovrin").string();

TEST(Installer, InstallsCopiesRegistersAndStarts) {
  FakeInstaller system;
  system.files = {system.own.parent_path() / "tovrin-app.exe",
                  system.own.parent_path() / "tovrin.exe"};
  EXPECT_EQ(run_cli({"install", "ignored", "--too"}, system), 0);
  EXPECT_EQ(system.steps,
            (std::vector<std::string>{
                "open manager to create", "remove", "mkdir " + kDir,
                "copy tovrin-service.exe -> " + kDir, "copy tovrin-app.exe -> " + kDir,
                "copy tovrin.exe -> " + kDir, "create", "describe", "start"}));
  EXPECT_EQ(system.out_lines,
            (std::vector<std::string>{"Installed and started. Open the app from " + kDir}));
  EXPECT_TRUE(system.err_lines.empty());
  // The folder has a blank: the image path is quoted.
  EXPECT_EQ(system.image_path, "\"" + (fs::path(kDir) / "tovrin-service.exe").string() + "\"");
}

TEST(Installer, FromTheInstallationFolderOrWithoutTheAppItCopiesOnlyWhatIsNeeded) {
  FakeInstaller inside;
  inside.own = fs::path(kDir) / "tovrin-service.exe";
  inside.files = {fs::path(kDir) / "tovrin-app.exe"};
  EXPECT_EQ(run_cli({"install"}, inside), 0);
  EXPECT_EQ(inside.steps,
            (std::vector<std::string>{"open manager to create", "remove", "mkdir " + kDir, "create",
                                      "describe", "start"}));

  FakeInstaller alone;
  EXPECT_EQ(run_cli({"install"}, alone), 0);
  EXPECT_EQ(alone.steps, (std::vector<std::string>{
                             "open manager to create", "remove", "mkdir " + kDir,
                             "copy tovrin-service.exe -> " + kDir, "create", "describe", "start"}));
}

TEST(Installer, EveryFailureHasItsMessageAndExitCode) {
  struct Case {
    std::vector<std::string> args;
    std::string failing;
    bool no_program_files;
    std::string message;
    int code;
    std::string last_step;
  } cases[] = {
      {{"install"},
       "open manager",
       false,
       "Run this as administrator (Access is denied. (os error 5)).",
       1,
       "open manager to create"},
      {{"install"}, "own path", false, "Access is denied. (os error 5)", 1, "remove"},
      {{"install"}, "", true, "ProgramFiles is not set", 1, "remove"},
      {{"install"}, "mkdir", false, "Access is denied. (os error 5)", 1, "mkdir " + kDir},
      {{"install"},
       "copy tovrin-service.exe",
       false,
       "copy service: The process cannot access the file because it is being used by another "
       "process. (os error 32)",
       1,
       "copy tovrin-service.exe -> " + kDir},
      {{"install"},
       "copy tovrin-app.exe",
       false,
       "copy tovrin-app.exe: The process cannot access the file because it is being used by "
       "another process. (os error 32)",
       1,
       "copy tovrin-app.exe -> " + kDir},
      {{"install"},
       "create",
       false,
       "create service: The specified service has been marked for deletion. (os error 1072)",
       1,
       "create"},
      {{"install"}, "start", false, "start service: Access is denied. (os error 5)", 1, "start"},
      {{"uninstall"},
       "open manager",
       false,
       "Run this as administrator (Access is denied. (os error 5)).",
       1,
       "open manager"},
      {{"uninstall"},
       "remove",
       false,
       "open service: The specified service does not exist as an installed service. (os error "
       "1060)",
       1,
       "remove"},
      {{"uninstall"}, "", true, "ProgramFiles is not set", 1, "remove"},
      {{"Install"}, "", false, "unknown command \"Install\"; use install or uninstall", 2, ""},
      {{"--install"}, "", false, "unknown command \"--install\"; use install or uninstall", 2, ""},
      {{"in\"st\\all"},
       "",
       false,
       "unknown command \"in\\\"st\\\\all\"; use install or uninstall",
       2,
       ""},
      {{"\xEF\xBF\xBDinstall"},
       "",
       false,
       "unknown command \"\xEF\xBF\xBDinstall\"; use install or uninstall",
       2,
       ""},
  };
  for (const auto& c : cases) {
    FakeInstaller system;
    system.files = {system.own.parent_path() / "tovrin-app.exe"};
    if (!c.failing.empty()) system.failing.insert(c.failing);
    if (c.no_program_files) system.program_files_value.reset();
    EXPECT_EQ(run_cli(c.args, system), c.code) << c.args[0] << " " << c.failing;
    EXPECT_EQ(system.err_lines, (std::vector<std::string>{c.message}))
        << c.args[0] << " " << c.failing;
    EXPECT_TRUE(system.out_lines.empty());
    EXPECT_EQ(system.steps.empty() ? "" : system.steps.back(), c.last_step)
        << c.args[0] << " " << c.failing;
  }
}

TEST(Installer, UninstallLeavesTheFiles) {
  FakeInstaller system;
  EXPECT_EQ(run_cli({"uninstall"}, system), 0);
  EXPECT_EQ(system.steps, (std::vector<std::string>{"open manager", "remove"}));
  EXPECT_EQ(system.out_lines, (std::vector<std::string>{"Service removed. The files in " + kDir +
                                                        " can now be deleted."}));
}

TEST(Installer, WithoutArgumentsItIsTheService) {
  FakeInstaller service;
  EXPECT_EQ(run_cli({}, service), 0);
  EXPECT_EQ(service.steps, (std::vector<std::string>{"dispatch"}));

  FakeInstaller console;
  console.failing.insert("dispatch");
  EXPECT_EQ(run_cli({}, console), 1);
  EXPECT_EQ(console.err_lines, (std::vector<std::string>{
                                   "This is a Windows service. To set it up, run as administrator:",
                                   "  tovrin-service install"}));
}

}  // namespace
}  // namespace tovrin::service
