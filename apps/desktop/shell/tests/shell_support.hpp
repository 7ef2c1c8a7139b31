#pragma once

// The whole app (plug-ins, router, start-up hook) on the headless backend, for tests that play
// the page.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "startup.hpp"
#include "support.hpp"
#include "tovrin/webhost/headless.hpp"

namespace tovrin::shell::testing {

inline constexpr std::int64_t kNow = 1'750'000'000;

// Options for a start on `pc` (a sample PC: demo) with its folders under `data`.
inline ShellOptions options_for(std::shared_ptr<const core::Platform> pc,
                                const std::filesystem::path& data,
                                std::vector<std::string> args = {"tovrin-app"}) {
  ShellOptions options;
  options.args = std::move(args);
  options.make_platform = [pc](const std::optional<std::filesystem::path>&) {
    return PlatformChoice{pc, true};
  };
  options.clock = [] { return kNow; };
  options.data_base = data;
  return options;
}

inline std::unique_ptr<webhost::HeadlessHost> start_app(const ShellOptions& options) {
  auto host =
      webhost::HeadlessHost::start(make_builder(options), generated_context({}, options.data_base));
  if (!host) {
    ADD_FAILURE() << host.error();
    std::abort();
  }
  return std::move(*host);
}

// The application data folder under a test's data base.
inline std::filesystem::path app_data_in(const std::filesystem::path& data) {
  return data / "com.tovrin.app";
}

inline std::vector<std::string> keys_of(const base::OrderedJson& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

inline std::string text_of(const webhost::HeadlessHost::Reply& reply) {
  return reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
}

}  // namespace tovrin::shell::testing
