#pragma once

// The language of the host's own dialogs (a failed start, a runtime that stopped): the page's
// language as the page last reported it, so they follow what the user chose in the app; until the
// page has reported one, Ukrainian when the user's Windows languages include it. Portable, so the
// choice and the file that keeps it are tested on every build.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "start_failure.hpp"

namespace tovrin::webhost::detail {

// The file in the application data folder that keeps the page's language: "en" or "uk".
inline constexpr std::string_view kPageLanguageFile = "page-language";

// The language of a tag the page sends ("en", "uk"); none for any other text.
std::optional<Language> language_named(std::string_view tag);
std::string_view language_tag(Language language);

// The page's language when known; else Ukrainian when the display language (a Windows language
// id) or any of the user's preferred languages (tags such as "uk-UA") is Ukrainian; else English.
Language dialog_language(std::optional<Language> page, std::uint16_t display_language,
                         std::span<const std::string> preferred);

// The language kept in `app_data`; none when nothing usable is kept there.
std::optional<Language> read_page_language(const std::filesystem::path& app_data);
// Keeps `language` in `app_data`, creating the folder when needed.
[[nodiscard]] std::expected<void, std::string> save_page_language(
    const std::filesystem::path& app_data, Language language);

}  // namespace tovrin::webhost::detail
