#pragma once

// The names the app and the service must agree on.
#include <array>
#include <string_view>

namespace tovrin::protocol {

inline constexpr std::string_view kPipeName = R"(\\.\pipe\tovrin)";
inline constexpr std::string_view kServiceName = "tovrin";
inline constexpr std::string_view kServiceExecutable = "tovrin-service.exe";
// The app's executables: installed beside the service, and the only callers it serves.
inline constexpr std::array<std::string_view, 2> kAppExecutables{"tovrin-app.exe", "tovrin.exe"};

}  // namespace tovrin::protocol
