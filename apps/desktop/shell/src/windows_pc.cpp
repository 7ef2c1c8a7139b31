/*
 * Supplies a factory that ignores the data folder and returns a new WindowsPlatform, marked as not
 * demo.
 */
#include <memory>

#include "startup.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::shell {

PlatformFactory windows_platform_factory() {
  return [](const std::optional<std::filesystem::path>&) {
    return PlatformChoice{std::make_shared<platform_windows::WindowsPlatform>(), false};
  };
}

}  // namespace tovrin::shell
