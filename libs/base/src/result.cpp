#include "tovrin/base/result.hpp"

#include <fmt/format.h>

#include <cstdio>

namespace tovrin::base::detail {

void report_ignored_error(std::string_view why, std::string_view error) {
  // One write, so lines of several threads do not interleave.
  auto line = fmt::format("ignored error ({}): {}\n", why, error);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace tovrin::base::detail
