/*
 * Builds WindowsPlatform by moving in its options, which its probes later read through options_.
 */
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::platform_windows {

WindowsPlatform::WindowsPlatform(WindowsPlatformOptions options) : options_(std::move(options)) {}

}  // namespace tovrin::platform_windows
