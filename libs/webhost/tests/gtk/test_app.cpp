// Shows the test page in a real window, for the GTK tests' restarts, the start-up benchmark and
// screenshots. Usage: webhost_test_app [scenario]; each "report" of the page is printed on
// standard output as one JSON line; the "storage" scenario closes the window after its report.

#include <cstdio>

#include <tovrin/webhost/app.hpp>
#include <tovrin/webhost/gtk.hpp>

#include "../test_context.hpp"
#include "webhost_test_page.hpp"

using namespace tovrin::webhost;

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "idle";
  Context context = test_context("com.tovrin.webhost-test");
  context.assets = tovrin::embedded::webhost_test_page();
  Builder builder;
  builder.invoke_handler([&](App& app, Invocation& call) {
    if (call.command == "test_scenario") {
      call.resolver.resolve(scenario);
      return true;
    }
    if (call.command == "report") {
      std::printf("%s\n", call.args.dump().c_str());
      std::fflush(stdout);
      call.resolver.resolve(nullptr);
      if (scenario == "storage") {
        if (auto w = app.window("main")) w->close();
      }
      return true;
    }
    return false;
  });
  auto app = builder.build(std::move(context), std::make_unique<GtkBackend>());
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 1;
  }
  return app->run();
}
