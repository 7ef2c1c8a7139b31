#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/core/platform.hpp"

namespace tovrin::core {

// One known startup app.
struct CatalogEntry {
  std::string match;  // lower-cased; a substring of a startup entry's name or id
  std::string category;
  bool essential = false;                          // never proposed for disabling
  std::map<std::string, std::string> description;  // language code ("en", "uk") -> text
  friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

// Reads a catalog text: one YAML document, a mapping whose `entries` is a sequence of mappings
// with `match`, `category`, `essential` and `description`; other keys are skipped. A missing or
// repeated key, a value of the wrong kind, a syntax error or a second document gives the
// reader's message. Each match comes back lower-cased.
[[nodiscard]] std::expected<std::vector<CatalogEntry>, std::string> parse_catalog(
    std::string_view text);

// Parses the embedded catalog afresh. The text is part of the build, so a fault in it is fatal:
// "bundled startup catalog is valid: <reader's message>".
std::vector<CatalogEntry> load_catalog();

// The embedded catalog text.
std::string_view catalog_text();

// The catalog entry that describes a startup entry: the first essential entry whose match
// occurs in the lower-cased name or id, else the first entry that matches at all; nullptr when
// none does.
const CatalogEntry* catalog_lookup(const std::vector<CatalogEntry>& entries,
                                   const StartupEntry& entry);

}  // namespace tovrin::core
