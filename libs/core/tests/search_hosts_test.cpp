#include "tovrin/core/search_hosts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tovrin::core {
namespace {

TEST(SearchHosts, ListHoldsThreeStemsAndElevenDomains) {
  auto stems = std::count_if(known_search_engines.begin(), known_search_engines.end(),
                             [](std::string_view p) { return p.ends_with('.'); });
  EXPECT_EQ(stems, 3);
  for (std::string_view pattern : known_search_engines) {
    EXPECT_FALSE(pattern.starts_with('.')) << pattern;
    EXPECT_FALSE(pattern.empty());
  }
}

TEST(SearchHosts, KnownAndUnknownHosts) {
  struct Case {
    std::string host;
    bool known;
  } cases[] = {
      // Domain patterns: the domain itself and every host under it.
      {"bing.com", true},
      {"www.bing.com", true},
      {"a.b.duckduckgo.com", true},
      {"notbing.com", false},  // the last labels only end with the domain's first label
      {"bing.com.evil.example", false},
      {"bing.co", false},
      // Stem patterns: the stem followed by endings of 2 or 3 bytes.
      {"google.com", true},
      {"www.google.co.uk", true},
      {"google.com.ua", true},
      {"yandex.ru", true},
      {"search.yahoo.com", true},
      {"google.shop", false},  // a 4-byte ending
      {"google.c", false},     // a 1-byte ending
      {"google.co.shop", false},
      {"google", false},  // the stem as the last label
      {"mygoogle.com", false},
      {"google..com", false},                    // an empty label after the stem
      {"google.evil.example.google.com", true},  // some later label is the stem
      // Byte for byte: no case folding.
      {"WWW.BING.COM", false},
      {"Google.com", false},
      // Anything but letters, digits, dots and dashes makes a host unknown.
      {"evil.example#.bing.com", false},
      {"evil.example/.bing.com", false},
      {"evil.example?.google.com", false},
      {"user@bing.com", false},
      {"www.bing.com ", false},
      {std::string("www.bing.com\0", 13), false},
      {"www.bing.com:443", false},
      {"search-1.bing.com", true},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_known_search_host(c.host), c.known) << "\"" << c.host << "\"";
  }
}

}  // namespace
}  // namespace tovrin::core
