/*
 * String helpers for the Windows-form paths that the cleaning walk builds and compares; none of
 * them touches the disk.
 */
#include "file_system.hpp"

namespace tovrin::platform_windows {

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // A separator is added only between a non-empty folder and the name, so "" and "x" give "x".
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
  out += name;
  return out;
}

std::optional<std::pair<std::string, std::string>> split_parent(std::string_view path) {
  auto slash = path.find_last_of("\\/");
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == path.size()) {
    return std::nullopt;
  }
  return std::pair{std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

std::vector<std::string_view> path_parts(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto sep = path.find_first_of("\\/", start);
    auto end = sep == std::string_view::npos ? path.size() : sep;
    if (end > start) out.push_back(path.substr(start, end - start));
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  return out;
}

}  // namespace tovrin::platform_windows
