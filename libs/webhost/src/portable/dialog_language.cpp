/*
 * Chooses the language of the host's own dialogs and keeps the page's chosen language in a small
 * file. save_page_language writes the tag and read_page_language reads it back. dialog_language
 * puts that stored language ahead of the display language and the preferred tags.
 */
#include "dialog_language.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tovrin::webhost::detail {

namespace {

// True for "uk", "UK", "uk-UA" and "uk_UA"; false for "ukr" or "en".
bool is_ukrainian_tag(std::string_view tag) {
  if (tag.size() < 2 || (tag[0] != 'u' && tag[0] != 'U') || (tag[1] != 'k' && tag[1] != 'K')) {
    return false;
  }
  return tag.size() == 2 || tag[2] == '-' || tag[2] == '_';
}

}  // namespace

std::optional<Language> language_named(std::string_view tag) {
  if (tag == "en") return Language::en;
  if (tag == "uk") return Language::uk;
  return std::nullopt;
}

std::string_view language_tag(Language language) {
  return language == Language::uk ? "uk" : "en";
}

Language dialog_language(std::optional<Language> page, std::uint16_t display_language,
                         std::span<const std::string> preferred) {
  if (page) return *page;
  if (language_for(display_language) == Language::uk) return Language::uk;
  return std::ranges::any_of(preferred,
                             [](const std::string& tag) { return is_ukrainian_tag(tag); })
             ? Language::uk
             : Language::en;
}

std::optional<Language> read_page_language(const std::filesystem::path& app_data) {
  std::ifstream in(app_data / kPageLanguageFile, std::ios::binary);
  if (!in) return std::nullopt;
  // A tag and nothing else; anything longer is not ours.
  std::string text(8, '\0');
  // Reads at most 8 bytes and then requires an exact match, so "uk" followed by a newline, or by
  // anything else, gives none.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return language_named(text);
}

std::expected<void, std::string> save_page_language(const std::filesystem::path& app_data,
                                                    Language language) {
  std::error_code ec;
  std::filesystem::create_directories(app_data, ec);
  if (ec)
    return std::unexpected(fmt::format("cannot create {}: {}", app_data.string(), ec.message()));
  const auto path = app_data / kPageLanguageFile;
  // Skips the write when the same language is already kept.
  if (read_page_language(app_data) == language) return {};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string_view tag = language_tag(language);
  out.write(tag.data(), static_cast<std::streamsize>(tag.size()));
  // Closing first flushes the bytes, so the check below also catches a failed write.
  out.close();
  if (!out) return std::unexpected(fmt::format("cannot write {}", path.string()));
  return {};
}

}  // namespace tovrin::webhost::detail
