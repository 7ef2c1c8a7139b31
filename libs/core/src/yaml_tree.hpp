#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::core::yaml {

// A parsed YAML node that keeps what yaml-cpp's node API hides: every key of a mapping in
// document order (so a key given twice can be refused), whether a scalar was quoted, and where
// each node starts.
struct Node {
  enum class Kind { null, scalar, sequence, map };
  Kind kind = Kind::null;
  std::string value;  // scalar text
  // "?" for a plain scalar, "!" for a quoted one, otherwise the explicit tag.
  std::string tag;
  int line = 0;  // 1-based
  int column = 0;
  // Sequence: the items. Map: key, value, key, value, ... in document order.
  std::vector<Node> children;

  bool is_plain() const { return kind == Kind::scalar && tag == "?"; }
};

// Parses a text that must hold exactly one YAML document. Aliases are replaced by copies of
// the anchored node. Errors read "<what> at line L column C".
std::expected<Node, std::string> parse_single_document(std::string_view text);

// " at line L column C" for messages about a node.
std::string position(const Node& node);

}  // namespace tovrin::core::yaml
