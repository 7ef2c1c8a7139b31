#pragma once

// A window manager for the GTK tests' X display (Xvfb has none), so that minimize, maximize and
// bringing a window to the front take effect. A GoogleTest environment:
//   testing::AddGlobalTestEnvironment(new tovrin::test_support::WindowManager);

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tovrin::test_support {

// Starts openbox for the whole run unless the display already has a window manager (then openbox
// refuses to start and exits, which is fine).
class WindowManager : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
    const gchar* argv[] = {"openbox", "--sm-disable", "--startup", "echo openbox-ready", nullptr};
    GError* error = nullptr;
    gint out = -1;
    if (!g_spawn_async_with_pipes(
            nullptr, const_cast<gchar**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                     G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid_, nullptr, &out, nullptr, &error)) {
      FAIL() << "openbox: " << error->message;
    }
    // Ready once it runs its start-up command; end of output means another manager runs.
    std::string text;
    char c;
    while (text.find("openbox-ready") == std::string::npos && read(out, &c, 1) == 1) text += c;
    close(out);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  GPid pid_ = 0;
};

}  // namespace tovrin::test_support
