/*
 * Turns the YAML startup catalog into CatalogEntry values and finds the entry that describes a
 * startup item. parse_catalog parses a single document, reads its root as a struct holding
 * `entries`, and passes each element of that sequence through read_entry. read_entry takes its
 * keys from struct_fields and its values from read_text, read_bool and read_description. The first
 * fault stops the whole parse and returns one message located by a path such as
 * `entries[2].description.en`. load_catalog makes any fault in the embedded text fatal, and
 * catalog_lookup does a linear, case-insensitive scan.
 */
#include "tovrin/core/catalog.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <span>

#include "bundled_catalog.hpp"
#include "tovrin/base/fatal.hpp"
#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/base/yaml.hpp"

namespace tovrin::embedded {
// The embedded catalog text that catalog_text returns.
std::string_view startup_catalog_yaml();
}

namespace tovrin::core {
namespace {

namespace yaml = base::yaml;
using yaml::Node;
using Kind = Node::Kind;
// Either the value that was read or the located message that explains why it could not be read.
template <class T>
using Read = std::expected<T, std::string>;

// YAML 1.2 core-schema booleans, plain or tagged !!bool; a quoted "true" stays text.
std::optional<bool> as_bool(const Node& node) {
  // In YAML an untagged plain scalar carries the non-specific tag "?" and a quoted one carries
  // "!", so only plain scalars and !!bool-tagged scalars go on to resolution.
  if (node.tag != "?" && node.tag != "tag:yaml.org,2002:bool") return std::nullopt;
  // The core schema decides the type, so words outside its boolean forms, such as `yes`, resolve
  // to a non-boolean and are refused.
  base::Json value = yaml::resolve_scalar(node);
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

// Accepts an optional sign followed by at least one digit: "+12" and "-7" pass, while "", "-",
// "1_000" and "0x1F" do not.
bool looks_like_integer(const std::string& v) {
  std::size_t start = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? 1 : 0;
  if (start == v.size()) return false;
  for (std::size_t i = start; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return false;
  }
  return true;
}

// Renders the text as a JSON string literal, quoted and escaped, so odd characters in a message
// cannot be mistaken.
std::string json_quoted(const std::string& text) {
  return base::to_compact_text(base::Json(text));
}

// The catalog reads every scalar as text (only `essential` is a boolean), so its messages name a
// value as it would read it rather than by the full core schema.
std::string describe_value(const Node& node) {
  switch (node.kind) {
    case Kind::null:
      return "null";
    case Kind::sequence:
      return "sequence";
    case Kind::map:
      return "map";
    case Kind::scalar:
      break;
  }
  // The boolean check runs first: plain `true` is described as a boolean, plain `42` as an
  // integer, and quoted "42" as string "42".
  if (auto flag = as_bool(node)) return fmt::format("boolean `{}`", *flag ? "true" : "false");
  if (node.is_plain() && looks_like_integer(node.value)) {
    return fmt::format("integer `{}`", node.value);
  }
  return "string " + json_quoted(node.value);
}

std::string wrong_kind(const std::string& path, const Node& node, std::string_view expected) {
  return yaml::fault_at(path, node, base::invalid_type_text(describe_value(node), expected));
}

Read<std::string> read_text(const Node& node, const std::string& path) {
  // Any scalar is taken as its raw text, so plain `42` or `true` is read as "42" or "true".
  if (node.kind != Kind::scalar) return std::unexpected(wrong_kind(path, node, "a string"));
  return node.value;
}

Read<bool> read_bool(const Node& node, const std::string& path) {
  if (auto flag = as_bool(node)) return *flag;
  return std::unexpected(wrong_kind(path, node, "a boolean"));
}

// The fields of a mapping read as a struct: each named field once, other keys skipped.
[[nodiscard]] Read<yaml::StructFields> struct_fields(const Node& map, const std::string& path,
                                                     std::span<const std::string_view> names,
                                                     std::string_view expected) {
  // Unknown keys are skipped, and describe_value gives the wording of wrong-kind messages for
  // fields.
  return yaml::StructFields::read(map, path,
                                  {.expected = expected,
                                   .fields = names,
                                   .unknown = yaml::StructFields::Unknown::skip,
                                   .describe = describe_value});
}

[[nodiscard]] Read<std::map<std::string, std::string>> read_description(const Node& node,
                                                                        const std::string& path) {
  if (node.kind != Kind::map) return std::unexpected(wrong_kind(path, node, "a map"));
  std::map<std::string, std::string> out;
  // Children alternate between key and value; `i + 1 < size` stops before a trailing key that has
  // no value.
  for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
    TOVRIN_TRY(key, read_text(node.children[i], path));
    // Values get the path extended by their key, for example "entries[0].description.en".
    TOVRIN_TRY(text, read_text(node.children[i + 1], path + "." + *key));
    // A repeated language key is refused rather than replacing the first text.
    if (!out.emplace(*key, std::move(*text)).second) {
      return std::unexpected(
          yaml::fault_at(path, node.children[i], "duplicate entry with key " + json_quoted(*key)));
    }
  }
  return out;
}

[[nodiscard]] Read<CatalogEntry> read_entry(const Node& node, const std::string& path) {
  static constexpr std::array<std::string_view, 4> kNames{"match", "category", "essential",
                                                          "description"};
  TOVRIN_TRY(fields, struct_fields(node, path, kNames, "struct CatalogEntry"));
  // Required keys are checked in a fixed order, so when several are missing only `match` or the
  // earliest missing one is reported.
  TOVRIN_TRY(match, fields->required("match"));
  TOVRIN_TRY(category, fields->required("category"));
  TOVRIN_TRY(essential, fields->required("essential"));
  TOVRIN_TRY(description, fields->required("description"));
  CatalogEntry entry;
  TOVRIN_TRY(m, read_text(**match, fields->path_of("match")));
  TOVRIN_TRY(c, read_text(**category, fields->path_of("category")));
  TOVRIN_TRY(e, read_bool(**essential, fields->path_of("essential")));
  TOVRIN_TRY(d, read_description(**description, fields->path_of("description")));
  // Lower-casing here lets catalog_lookup compare against lower-cased names and ids: "Steam" is
  // stored as "steam".
  entry.match = base::to_lower(*m);
  entry.category = std::move(*c);
  entry.essential = *e;
  entry.description = std::move(*d);
  return entry;
}

}  // namespace

std::expected<std::vector<CatalogEntry>, std::string> parse_catalog(std::string_view text) {
  // A syntax error or a second document fails at this point, before any field is read.
  TOVRIN_TRY(root, yaml::parse_single_document(text));
  static constexpr std::array<std::string_view, 1> kNames{"entries"};
  // The root path is empty, so top-level messages name `entries` directly.
  TOVRIN_TRY(fields, struct_fields(*root, "", kNames, "struct StartupCatalog"));
  TOVRIN_TRY(entries_node, fields->required("entries"));
  const Node& list = **entries_node;
  if (list.kind != Kind::sequence) {
    return std::unexpected(wrong_kind("entries", list, "a sequence"));
  }
  std::vector<CatalogEntry> entries;
  entries.reserve(list.children.size());
  for (std::size_t i = 0; i < list.children.size(); ++i) {
    // Each entry is located as `entries[i]`; a single bad entry rejects the whole catalog, and no
    // partial list is returned.
    TOVRIN_TRY(entry, read_entry(list.children[i], fmt::format("entries[{}]", i)));
    entries.push_back(std::move(*entry));
  }
  return entries;
}

std::string_view catalog_text() {
  return embedded::startup_catalog_yaml();
}

std::vector<CatalogEntry> load_catalog() {
  return load_catalog(catalog_text());
}

std::vector<CatalogEntry> load_catalog(std::string_view text) {
  auto entries = parse_catalog(text);
  // Only build-time text goes through this function, so a fault ends the program instead of being
  // returned.
  if (!entries) base::fatal("bundled startup catalog is valid: " + entries.error());
  return std::move(*entries);
}

const CatalogEntry* catalog_lookup(const std::vector<CatalogEntry>& entries,
                                   const StartupEntry& entry) {
  // Both strings are lower-cased once, outside the loop over entries.
  const std::string name = base::to_lower(entry.name);
  const std::string id = base::to_lower(entry.id);
  const CatalogEntry* first = nullptr;
  // Example: given [helper (not essential), audio (essential)] and the name "Audio Helper",
  // `first` becomes helper, and then audio is returned because it is essential.
  for (const auto& candidate : entries) {
    if (name.find(candidate.match) == std::string::npos &&
        id.find(candidate.match) == std::string::npos) {
      continue;
    }
    // An essential match outranks an earlier non-essential one.
    if (candidate.essential) return &candidate;
    if (!first) first = &candidate;
  }
  // Returns the first non-essential match, or nullptr when no entry matched.
  return first;
}

}  // namespace tovrin::core
