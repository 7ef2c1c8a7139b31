#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovrin::simulated::detail {

std::string path_text(const std::filesystem::path& path);

[[nodiscard]] std::expected<std::string, std::string> read_text_file(
    const std::filesystem::path& file);

// Replaces `file` with `text` so that a crash at any moment leaves either the old or the new
// content: the text goes to a new file in the same folder, is flushed to the disk, and is then
// renamed over the old one.
[[nodiscard]] std::expected<void, std::string> write_file_atomically(
    const std::filesystem::path& file, std::string_view text);

}  // namespace tovrin::simulated::detail
