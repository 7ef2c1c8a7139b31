#pragma once

#include <array>
#include <string_view>

namespace tovrin::core {

// Host patterns of widely used web search engines. A pattern ending in "." is a stem: the
// engine's name followed by country or generic endings of 2 or 3 bytes each ("google." covers
// google.com and google.co.uk). Any other pattern is a domain, covering itself and every host
// under it.
extern const std::array<std::string_view, 14> known_search_engines;

// Whether a browser's default-search host belongs to a known engine. Byte for byte, no case
// folding. A host holding anything but ASCII letters, digits, "." and "-" is never known, so a
// crafted host such as "evil.example#.bing.com" is reported.
bool is_known_search_host(std::string_view host);

}  // namespace tovrin::core
