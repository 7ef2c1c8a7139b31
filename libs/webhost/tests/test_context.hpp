#pragma once

// The identity and the one frameless window of the host's tests and test programs.
#include <string>

#include <tovrin/webhost/context.hpp>

namespace tovrin::webhost {

inline Context test_context(std::string identifier = "com.tovrin.test") {
  Context c;
  c.product_name = "Tovrin";
  c.identifier = std::move(identifier);
  c.windows = {WindowConfig{.label = "main",
                            .title = "Tovrin",
                            .width = 1120,
                            .height = 720,
                            .min_width = 960,
                            .min_height = 640,
                            .decorations = false}};
  return c;
}

}  // namespace tovrin::webhost
