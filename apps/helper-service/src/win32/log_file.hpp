#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "log_text.hpp"

namespace tovrin::service {

inline constexpr std::uintmax_t kLogRotateAbove = 1048576;

// Appends "{unix seconds} {log_text(text)}\n" to service.log in the folder: control characters
// in the text (line breaks, tabs, escape) are written as escapes (\r, \n, \t, \u{1b}). A file above
// 1048576 bytes first becomes service.log.1, replacing the older one. Never fails visibly: a
// line that cannot be written is lost.
void append_log(const std::filesystem::path& folder, std::string_view text);

}  // namespace tovrin::service
