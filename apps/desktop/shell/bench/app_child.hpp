#pragma once

// For the app's benchmarks: a child mode in which this program runs tovrin-app itself (the same
// run() on the simulated PC and the real page, in a GTK window) and, once the main view has
// rendered, runs one script in the page. The script's callback reads the answer and ends the run.

#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>
#include <utility>

#include "startup.hpp"
#include "tovrin/webhost/gtk.hpp"
#include "tovrin_page.hpp"

namespace tovrin::bench {

struct AppChild {
  webhost::GtkBackend* backend = nullptr;
  bool started = false;
};

// Runs the app until `finished` (given `child` as its data) ends it; returns the app's exit code.
inline int run_app_with_page_script(AppChild& child, const char* script,
                                    GAsyncReadyCallback finished) {
  shell::ShellOptions options;
  options.args = {"tovrin-app"};
  options.make_platform = shell::simulated_pc_factory();
  return shell::run(std::move(options), embedded::tovrin_page(), [&] {
    webhost::GtkOptions gtk;
    gtk.on_rendered = [&child, script, finished](std::string_view label) {
      if (label != "main" || child.started) return;
      child.started = true;
      webkit_web_view_call_async_javascript_function(child.backend->web_view("main"), script, -1,
                                                     nullptr, nullptr, nullptr, nullptr, finished,
                                                     &child);
    };
    auto backend = std::make_unique<webhost::GtkBackend>(std::move(gtk));
    child.backend = backend.get();
    return backend;
  });
}

// The benchmarks' main: with `child_flag` as its first argument the program is the child.
inline int bench_main(int argc, char** argv, std::string_view child_flag, int (*child)()) {
  if (argc > 1 && std::string_view(argv[1]) == child_flag) return child();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tovrin::bench
