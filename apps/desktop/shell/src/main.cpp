// tovrin-app on Linux: the GTK window on the simulated sample PC.

#include <memory>

#include "startup.hpp"
#include "tovrin/webhost/gtk.hpp"
#include "tovrin_page.hpp"

int main(int argc, char** argv) {
  tovrin::shell::ShellOptions options;
  options.args.assign(argv, argv + argc);
  options.make_platform = tovrin::shell::simulated_pc_factory();
  return tovrin::shell::run(std::move(options), tovrin::embedded::tovrin_page(),
                            [] { return std::make_unique<tovrin::webhost::GtkBackend>(); });
}
