#pragma once

// What each settings page and each outside site opens. The tables are fixed: the page names a
// place, never an address or a program.
#include <string_view>

#include "tovrin/core/platform.hpp"

namespace tovrin::platform_windows {

struct PageTarget {
  // "explorer.exe", or a browser's program file name looked up in App Paths.
  std::string_view program;
  bool browser = false;
  std::string_view argument;
};

PageTarget page_target(core::SystemPage page);
// The https address of a site.
std::string_view site_address(core::Site site);

}  // namespace tovrin::platform_windows
