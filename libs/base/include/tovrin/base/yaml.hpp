#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin/base/json.hpp"

namespace tovrin::base::yaml {

// A parsed YAML node that keeps what yaml-cpp's node API hides: every key of a mapping in
// document order (so a key given twice can be refused), whether a scalar was quoted, and where
// each node starts.
struct Node {
  enum class Kind { null, scalar, sequence, map };
  Kind kind = Kind::null;
  std::string value;  // scalar text
  // "?" for a plain scalar, "!" for a quoted or block one, otherwise the explicit tag.
  std::string tag;
  int line = 0;  // 1-based; 0 when unknown
  int column = 0;
  // Sequence: the items. Map: key, value, key, value, ... in document order.
  std::vector<Node> children;

  bool is_plain() const { return kind == Kind::scalar && tag == "?"; }
};

// Sequences and mappings may nest this deep (an alias counting with the depth of the node it
// copies); a deeper text is refused ("recursion limit exceeded") before the reader recurses
// further.
inline constexpr int kMaxYamlDepth = 128;
// Nodes one text may hold, aliases counted as the copies they become ("the text holds too many
// nodes"): a few anchors can otherwise stand for more nodes than memory holds.
inline constexpr std::size_t kMaxYamlNodes = 100000;

// Parses a text that must hold exactly one YAML document; reading stops at the start of a second
// one. An alias becomes a copy of the anchored node placed at the alias; an alias inside the node
// it refers to is refused. Errors read "<what> at line L column C".
[[nodiscard]] std::expected<Node, std::string> parse_single_document(std::string_view text);

// Every document of the text, in order (none for an empty or comment-only text). The whole text
// is read, so a syntax error in any document fails the call.
[[nodiscard]] std::expected<std::vector<Node>, std::string> parse_documents(std::string_view text);

// " at line L column C" for messages about a node; "" when its position is unknown.
std::string position(const Node& node);

// A scalar by the YAML 1.2 core schema: null, boolean, integer (decimal, 0o octal, 0x hex;
// non-negative ones unsigned, beyond 64 bits a float), float (including .inf and .nan), else
// text. Quoted, block and !!str scalars are always text. Null for a null node and for sequences
// and mappings.
Json resolve_scalar(const Node& node);

// How a node is named in "invalid type: {}, expected {}" messages: "unit value" for an empty
// node, "sequence", "map", else the resolved scalar as base::describe_json_value names it.
std::string describe(const Node& node);

// Any node as JSON: mappings become objects (a key given twice keeps the later value), sequences
// arrays, scalars as resolve_scalar. Fails on a key that is no scalar and on a floating point
// value that JSON cannot hold (infinity, NaN).
[[nodiscard]] std::expected<Json, std::string> to_json(const Node& node);

// --- Mappings read as structs ----------------------------------------------------------------

// "path: message at line L column C"; the path left out at the top of a document.
std::string fault_at(std::string_view path, const Node& node, std::string_view message);
// "path.key", or the key alone at the top.
std::string field_path(std::string_view path, std::string_view key);

// The values of a mapping read as a struct with fixed fields, every fault placed under `path`.
// A field given twice is refused at its second key; a key that is no field (or no scalar) is
// refused or passed over. The values themselves are read by the caller, by its own scalar rules.
class StructFields {
 public:
  enum class Unknown { refuse, skip };

  struct Form {
    std::string_view expected;  // names the struct where the node is no mapping: "struct Step"
    std::span<const std::string_view> fields;
    Unknown unknown = Unknown::refuse;
    std::string_view unknown_expected = {};                 // what an unknown key's fault lists
    std::string (*describe)(const Node&) = yaml::describe;  // names a node that does not fit
  };

  [[nodiscard]] static std::expected<StructFields, std::string> read(const Node& node,
                                                                     std::string path,
                                                                     const Form& form);

  // The field's value; nullptr when absent.
  const Node* find(std::string_view field) const;
  // The field's value, or "missing field `k`" placed at the mapping.
  [[nodiscard]] std::expected<const Node*, std::string> required(std::string_view field) const;
  const std::string& path() const { return path_; }
  // The path of a field's value, for the faults of its reader.
  std::string path_of(std::string_view field) const { return field_path(path_, field); }

 private:
  StructFields(const Node& node, std::string path) : node_(&node), path_(std::move(path)) {}

  const Node* node_;
  std::string path_;
  std::vector<std::pair<std::string_view, const Node*>> values_;  // in document order
};

}  // namespace tovrin::base::yaml
