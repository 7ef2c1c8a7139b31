#include <tovrin/webhost/windows.hpp>

#include <cstdio>

namespace tovrin::webhost {

std::string WindowsBackend::origin() const {
  return "http://tovrin.localhost";
}

int WindowsBackend::run(BackendHost& host) {
  const auto& windows = host.context().windows;
  if (windows.empty()) {
    host.windows_created();
    return 0;
  }
  std::fprintf(stderr, "cannot create window %s: the WebView2 runtime is not available\n",
               windows.front().label.c_str());
  std::fflush(stderr);
  return 1;
}

}  // namespace tovrin::webhost
