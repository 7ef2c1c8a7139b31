#pragma once

#include <filesystem>
#include <string>

#include "tovrin/win/process.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service::test {

// The running test program's folder, where the build puts the programs the tests start.
inline std::filesystem::path own_folder() {
  return std::filesystem::path(win::own_executable_path()).parent_path();
}

// A path as UTF-8 text.
inline std::string utf8(const std::filesystem::path& p) {
  return win::from_wide(p.wstring());
}

}  // namespace tovrin::service::test
