#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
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

}  // namespace tovrin::base::yaml
