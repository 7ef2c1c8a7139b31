/*
 * Decides whether a browser's search host belongs to a known engine. Patterns ending in a dot are
 * stems matched against a whole label followed only by short country-style labels; the others are
 * domains matched exactly or as a dot-separated suffix.
 */
#include "tovrin/core/search_hosts.hpp"

#include <algorithm>
#include <vector>

namespace tovrin::core {

const std::array<std::string_view, 14> known_search_engines{
    // Stems: engines served under many country domains.
    "google.", "yandex.", "yahoo.",
    // Domains.
    "bing.com", "duckduckgo.com", "ecosia.org", "startpage.com", "search.brave.com", "qwant.com",
    "baidu.com", "naver.com", "seznam.cz", "ask.com", "search.aol.com"};

namespace {

// Letters, digits, dot and hyphen only; any other character makes the host unknown.
bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

// Every text between dots, empty ones included.
std::vector<std::string_view> labels_of(std::string_view host) {
  // a..b gives a, an empty label, b; a trailing dot gives an empty last label.
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    if (dot == std::string_view::npos) {
      labels.push_back(host.substr(start));
      return labels;
    }
    labels.push_back(host.substr(start, dot - start));
    start = dot + 1;
  }
}

bool stem_matches(const std::vector<std::string_view>& labels, std::string_view stem) {
  for (std::size_t i = 0; i + 1 < labels.size(); ++i) {
    if (labels[i] != stem) continue;
    bool endings = std::all_of(labels.begin() + static_cast<std::ptrdiff_t>(i) + 1, labels.end(),
                               [](std::string_view l) { return l.size() == 2 || l.size() == 3; });
    if (endings) return true;
  }
  return false;
}

// With domain d.com, a.d.com matches because a dot precedes the suffix, while ad.com does not.
bool domain_matches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

bool is_known_search_host(std::string_view host) {
  if (!std::all_of(host.begin(), host.end(), is_host_char)) return false;
  const auto labels = labels_of(host);
  for (std::string_view pattern : known_search_engines) {
    if (pattern.ends_with('.')) {
      if (stem_matches(labels, pattern.substr(0, pattern.size() - 1))) return true;
    } else if (domain_matches(host, pattern)) {
      return true;
    }
  }
  return false;
}

}  // namespace tovrin::core
