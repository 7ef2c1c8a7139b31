// Start to the page's first served file, under the fake web view runtime (a regression figure for
// the Windows backend's own start-up: runtime search and load, window, web view, first request).
//
//   wine build/windows/bench/webhost_windows_bench.exe [runs]
// prints each run's time and the median, in milliseconds.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <tovrin/webhost/app.hpp>
#include <tovrin/webhost/windows.hpp>

#include "../tests/test_context.hpp"
#include "webhost_test_page.hpp"

using namespace tovrin::webhost;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string runtime = std::string(FAKE_WEBVIEW2_ROOT) + "/120.0.2210.91";
  SetEnvironmentVariableA("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", runtime.c_str());
  const auto data = std::filesystem::temp_directory_path() / "tovrin-webview2-bench";

  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    Context c = test_context("com.tovrin.bench");
    c.data_base = data;
    c.assets = tovrin::embedded::webhost_test_page();
    std::chrono::steady_clock::duration took{};
    const auto start = std::chrono::steady_clock::now();
    WindowsOptions options;
    Application* running = nullptr;
    options.on_served = [&](std::string_view, std::string_view) {
      if (took.count() == 0) {
        took = std::chrono::steady_clock::now() - start;
        running->handle().exit(0);
      }
    };
    auto app = Builder().build(std::move(c), std::make_unique<WindowsBackend>(options));
    if (!app) {
      std::fprintf(stderr, "%s\n", app.error().c_str());
      return 1;
    }
    running = &*app;
    if (app->run() != 0 || took.count() == 0) {
      std::fprintf(stderr, "run %d did not serve a file\n", i);
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(took).count());
    std::printf("run %d: %.2f ms\n", i, ms.back());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("start to first served file: median %.2f ms, best %.2f ms, worst %.2f ms (%d runs)\n",
              ms[ms.size() / 2], ms.front(), ms.back(), runs);
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
