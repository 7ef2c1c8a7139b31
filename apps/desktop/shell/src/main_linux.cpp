// tovrin-app on Linux: the GTK window on the simulated sample PC.

#include <memory>
#include <optional>

#include "startup.hpp"
#include "tovrin/webhost/gtk.hpp"
#include "tovrin_page.hpp"

namespace tovrin::embedded {
// The app's window icon as PNG bytes, built into the program.
std::string_view tovrin_app_icon_png();
}

int main(int argc, char** argv) {
  tovrin::shell::ShellOptions options;
  options.args.assign(argv, argv + argc);
  options.make_platform = tovrin::shell::simulated_pc_factory();
  // Made only when the callback is called; a PNG that icon_from_png cannot decode gives no icon
  // instead of an error.
  options.window_icon = []() -> std::optional<tovrin::webhost::Icon> {
    auto icon = tovrin::webhost::icon_from_png(tovrin::embedded::tovrin_app_icon_png());
    if (!icon) return std::nullopt;
    return std::move(*icon);
  };
  // Errors met while starting reach the user as an error dialog carrying the given text.
  options.show_start_error = [](const std::string& text) {
    tovrin::webhost::show_error_dialog("Tovrin cannot start", text);
  };
  return tovrin::shell::run(std::move(options), tovrin::embedded::tovrin_page(),
                            [] { return std::make_unique<tovrin::webhost::GtkBackend>(); });
}
