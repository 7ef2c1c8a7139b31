/*
 * Parses YAML text into Node trees and turns them into Json under the YAML core schema.
 * with_parser runs a yaml-cpp parser over a copy of the text and converts its exceptions into
 * messages that carry a position. next_document feeds one document's events into a fresh
 * TreeBuilder. A single Budget, made once per parse call, caps the nodes of all documents
 * together, alias copies included. resolve_scalar and to_json then give scalars their core-schema
 * types, and StructFields::read maps a map node's keys onto a Form's field names, keeping pointers
 * into the tree.
 */
#include "tovrin/base/yaml.hpp"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::base::yaml {
namespace {

// How much of the text's documents has been built so far: an alias copies its node, so a few
// anchors can stand for more nodes than memory holds.
struct Budget {
  // Nodes counted so far across every document of one parse; TreeBuilder::count keeps it at or
  // below kMaxYamlNodes.
  std::size_t nodes = 0;
};

// Builds one document's tree from the parser's events, refusing nesting past kMaxYamlDepth
// (aliases count with the depth of the node they copy) and more than kMaxYamlNodes nodes.
class TreeBuilder : public YAML::EventHandler {
 public:
  explicit TreeBuilder(Budget& budget) : budget_(budget) {}

  // Set by finish when the outermost node closes; empty until then.
  std::optional<Node> root;

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    // The count taken before this node lets finish work out how many nodes it added.
    std::size_t first = budget_.nodes;
    Node node = start(Node::Kind::null, mark, {});
    finish(std::move(node), anchor, first, 1);
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    // The parser refuses unknown anchors itself; an anchor it knows but the tree does not yet
    // hold belongs to a node that is still open, i.e. one that contains this alias.
    auto it = anchors_.find(anchor);
    if (it == anchors_.end()) {
      throw YAML::ParserException(mark, "the alias refers to a node that contains it");
    }
    const Anchored& anchored = it->second;
    // The copy sits under every node still open, so its height adds to the current depth. An
    // anchored sequence of scalars has height 2, so copying it at depth 1 needs a limit of at
    // least 3.
    if (open_.size() + anchored.height > static_cast<std::size_t>(kMaxYamlDepth)) {
      throw YAML::ParserException(mark, "recursion limit exceeded");
    }
    std::size_t first = budget_.nodes;
    // The copy is charged its whole size again, so repeated aliases of a large anchor reach the
    // node limit.
    count(mark, anchored.nodes);
    Node copy = anchored.node;
    // Only the copy's top node takes the alias's position; its children keep those of the anchored
    // original.
    copy.line = mark.line + 1;
    copy.column = mark.column + 1;
    // Anchor 0 means none, so the copy does not register the anchor again.
    finish(std::move(copy), 0, first, anchored.height);
  }
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    std::size_t first = budget_.nodes;
    Node node = start(Node::Kind::scalar, mark, tag);
    node.value = value;
    finish(std::move(node), anchor, first, 1);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(Node::Kind::sequence, mark, tag, anchor);
  }
  void OnSequenceEnd() override { close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(Node::Kind::map, mark, tag, anchor);
  }
  void OnMapEnd() override { close(); }

 private:
  struct Open {
    Node node;
    YAML::anchor_t anchor;
    std::size_t first;   // the budget's count before this node
    std::size_t height;  // of its tallest child so far
  };
  // What an anchor stands for: a copy of the finished node, the nodes it took and its height, all
  // needed when an alias repeats it.
  struct Anchored {
    Node node;
    std::size_t nodes;
    std::size_t height;
  };

  Budget& budget_;
  // Containers not yet closed, innermost last; its size is the current depth.
  std::vector<Open> open_;
  std::map<YAML::anchor_t, Anchored> anchors_;

  void count(const YAML::Mark& mark, std::size_t nodes) {
    // Comparing with the room left avoids overflowing the sum. This relies on budget_.nodes never
    // passing kMaxYamlNodes, which this same check keeps.
    if (nodes > kMaxYamlNodes - budget_.nodes) {
      throw YAML::ParserException(mark, "the text holds too many nodes");
    }
    budget_.nodes += nodes;
  }
  Node start(Node::Kind kind, const YAML::Mark& mark, const std::string& tag) {
    count(mark, 1);
    Node node;
    node.kind = kind;
    node.tag = tag;
    // yaml-cpp marks count from 0; nodes store lines and columns from 1, as position prints them.
    node.line = mark.line + 1;
    node.column = mark.column + 1;
    return node;
  }
  void open(Node::Kind kind, const YAML::Mark& mark, const std::string& tag,
            YAML::anchor_t anchor) {
    if (open_.size() >= static_cast<std::size_t>(kMaxYamlDepth)) {
      throw YAML::ParserException(mark, "recursion limit exceeded");
    }
    std::size_t first = budget_.nodes;
    // first is read before start counts the container, so the difference finish takes covers the
    // container and everything inside it.
    open_.push_back({start(kind, mark, tag), anchor, first, 0});
  }
  void close() {
    Open done = std::move(open_.back());
    open_.pop_back();
    // A container is one taller than its tallest child; an empty one has height 1.
    finish(std::move(done.node), done.anchor, done.first, done.height + 1);
  }
  void finish(Node node, YAML::anchor_t anchor, std::size_t first, std::size_t height) {
    // Recorded before the node moves into its parent, with the nodes counted since first: 3 for a
    // sequence of two scalars.
    if (anchor != 0) anchors_[anchor] = {node, budget_.nodes - first, height};
    if (open_.empty()) {
      root = std::move(node);
    } else {
      Open& parent = open_.back();
      // The parent learns each child's height here, so close can add one for itself.
      parent.height = std::max(parent.height, height);
      parent.node.children.push_back(std::move(node));
    }
  }
};

std::string at(const YAML::Mark& mark) {
  if (mark.is_null()) return {};
  return fmt::format(" at line {} column {}", mark.line + 1, mark.column + 1);
}

// The next document of the parser, or nullopt at the end of the text.
std::optional<Node> next_document(YAML::Parser& parser, Budget& budget) {
  TreeBuilder builder(budget);
  // HandleNextDocument returns false once the text is exhausted; a document that produced no root
  // also ends the walk.
  if (!parser.HandleNextDocument(builder) || !builder.root) return std::nullopt;
  return std::move(builder.root);
}

// Runs `read` over a parser of `text`, turning the parser's exceptions into messages.
template <class T, class Read>
[[nodiscard]] std::expected<T, std::string> with_parser(std::string_view text, Read read) {
  // The parser reads a stream, so the view is copied into one that lives for the whole parse.
  std::istringstream in{std::string(text)};
  try {
    YAML::Parser parser(in);
    return read(parser);
  } catch (const YAML::Exception& ex) {
    return std::unexpected(ex.msg + at(ex.mark));
  } catch (const std::exception& ex) {
    return std::unexpected(std::string(ex.what()));
  }
}

// --- core schema ---------------------------------------------------------------------------------

bool is_digits(std::string_view s, bool (*digit)(char)) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!digit(c)) return false;
  }
  return true;
}
bool dec(char c) {
  return c >= '0' && c <= '9';
}
bool oct(char c) {
  return c >= '0' && c <= '7';
}
bool hex(char c) {
  return dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<std::uint64_t> parse_u64(std::string_view digits, int base) {
  std::uint64_t value = 0;
  for (char c : digits) {
    // Only called on text that is_digits has checked for the base, so letters here are hex digits.
    std::uint64_t d = dec(c) ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10);
    // Tests value * base + d against the 64-bit maximum without computing it. 18446744073709551616
    // in base 10 fails on its last digit and returns nullopt.
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / base) return std::nullopt;
    value = value * base + d;
  }
  return value;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool is_core_float(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && dec(s[i])) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && dec(s[i])) ++i, ++frac_digits;
    // A dot with no digits on either side is not a float, while `.5` and `1.` are.
    if (int_digits == 0 && frac_digits == 0) return false;
  } else if (int_digits == 0) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // An exponent needs at least one digit, so `1e` and `1e+` are refused.
    return is_digits(s.substr(i), dec);
  }
  return i == s.size();
}

Json resolve_plain(const std::string& s) {
  // Null and boolean words match in three spellings each; an empty plain scalar is null.
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return nullptr;
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;

  std::string_view v = s;
  bool negative = false;
  std::string_view body = v;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (is_digits(body, dec)) {
    if (auto magnitude = parse_u64(body, 10)) {
      // Positive values stay unsigned, so values up to 2^64 - 1 stay exact integers.
      if (!negative) return *magnitude;
      // The largest negative magnitude allowed is 2^63. For -9223372036854775808, 0 - 2^63 wraps
      // to 2^63 in unsigned arithmetic and converts to INT64_MIN.
      if (*magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
        return static_cast<std::int64_t>(0 - *magnitude);
      }
    }
    // Reached by positive values past 2^64 - 1 and by negative ones past 2^63; strtod reads the
    // whole text, sign included.
    return std::strtod(s.c_str(), nullptr);  // beyond 64 bits: a float, as in the core schema
  }
  // Octal and hex take no sign and need a digit after the prefix. So `0o17` gives 15, `0x` stays a
  // string, and a value too large for 64 bits ends as a string.
  if (v.size() > 2 && v[0] == '0' && v[1] == 'o' && is_digits(v.substr(2), oct)) {
    if (auto n = parse_u64(v.substr(2), 8)) return *n;
  }
  if (v.size() > 2 && v[0] == '0' && v[1] == 'x' && is_digits(v.substr(2), hex)) {
    if (auto n = parse_u64(v.substr(2), 16)) return *n;
  }
  if (is_core_float(v)) return std::strtod(s.c_str(), nullptr);
  // Infinity may carry a sign, so it is matched on the text without it; NaN below matches only
  // unsigned.
  if (body == ".inf" || body == ".Inf" || body == ".INF") {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (v == ".nan" || v == ".NaN" || v == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  // Anything the schema does not recognise stays the original text.
  return s;
}

}  // namespace

std::expected<Node, std::string> parse_single_document(std::string_view text) {
  return with_parser<Node>(text, [](YAML::Parser& parser) -> std::expected<Node, std::string> {
    Budget budget;
    auto first = next_document(parser, budget);
    if (!first) return std::unexpected("the text holds no YAML document");
    // The budget is shared, so a second document's nodes still count toward the limit; the error
    // names where that document starts.
    if (auto second = next_document(parser, budget)) {
      return std::unexpected("the text holds more than one YAML document" + position(*second));
    }
    return std::move(*first);
  });
}

std::expected<std::vector<Node>, std::string> parse_documents(std::string_view text) {
  return with_parser<std::vector<Node>>(text, [](YAML::Parser& parser) {
    Budget budget;
    std::vector<Node> documents;
    while (auto document = next_document(parser, budget)) documents.push_back(std::move(*document));
    return documents;
  });
}

std::string position(const Node& node) {
  // A node with no line set prints no position.
  if (node.line <= 0) return {};
  return fmt::format(" at line {} column {}", node.line, node.column);
}

Json resolve_scalar(const Node& node) {
  if (node.kind != Node::Kind::scalar) return nullptr;
  // Under the YAML spec, the non-specific `!` tag and an explicit str tag keep the text as a
  // string. Core-schema resolution is skipped, so `true` under such a tag stays text.
  if (node.tag == "!" || node.tag == "tag:yaml.org,2002:str") return node.value;
  return resolve_plain(node.value);
}

std::string describe(const Node& node) {
  switch (node.kind) {
    case Node::Kind::null:
      return "unit value";
    case Node::Kind::sequence:
      return "sequence";
    case Node::Kind::map:
      return "map";
    case Node::Kind::scalar:
      break;
  }
  Json value = resolve_scalar(node);
  if (value.is_number_float()) {
    double d = value.get<double>();
    // NaN and infinities get their own wording here, before the general description of a Json
    // value.
    if (std::isnan(d)) return "floating point `NaN`";
    if (std::isinf(d)) return d > 0 ? "floating point `inf`" : "floating point `-inf`";
  }
  return describe_json_value(value);
}

std::expected<Json, std::string> to_json(const Node& node) {
  switch (node.kind) {
    case Node::Kind::map: {
      Json out = Json::object();
      // Children alternate key and value. The i + 1 bound skips a trailing key with no value, and
      // a repeated key overwrites the earlier value.
      for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
        const Node& key = node.children[i];
        if (key.kind != Node::Kind::scalar) {
          // Keys use their raw text, so a key 1 becomes the string "1"; sequences or maps as keys
          // are refused at the key's position.
          return std::unexpected(invalid_type_text(describe(key), "a string key") + position(key));
        }
        TOVRIN_TRY(value, to_json(node.children[i + 1]));
        out[key.value] = std::move(*value);
      }
      return out;
    }
    case Node::Kind::sequence: {
      Json out = Json::array();
      for (const Node& item : node.children) {
        TOVRIN_TRY(value, to_json(item));
        out.push_back(std::move(*value));
      }
      return out;
    }
    case Node::Kind::null:
    case Node::Kind::scalar:
      break;
  }
  Json value = resolve_scalar(node);
  // Json output cannot carry NaN or infinity, so a scalar that resolves to either is refused with
  // its position.
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    return std::unexpected(invalid_value_text(describe(node), "a finite number") + position(node));
  }
  return value;
}

std::string fault_at(std::string_view path, const Node& node, std::string_view message) {
  std::string out;
  if (!path.empty()) out = fmt::format("{}: ", path);
  out += message;
  out += position(node);
  return out;
}

std::string field_path(std::string_view path, std::string_view key) {
  // An empty path is the top of the document, where the key stands alone; otherwise `a` and `b`
  // give `a.b`.
  return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

std::expected<StructFields, std::string> StructFields::read(const Node& node, std::string path,
                                                            const Form& form) {
  if (node.kind != Node::Kind::map) {
    return std::unexpected(
        fault_at(path, node, invalid_type_text(form.describe(node), form.expected)));
  }
  StructFields out(node, std::move(path));
  for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
    const Node& key = node.children[i];
    // With Unknown::refuse, a non-scalar or unlisted key is an error; otherwise such keys are
    // skipped.
    const bool refuse = form.unknown == Unknown::refuse;
    if (key.kind != Node::Kind::scalar) {
      if (!refuse) continue;
      return std::unexpected(
          fault_at(out.path_, key, invalid_type_text(form.describe(key), "a field name")));
    }
    auto field = std::find(form.fields.begin(), form.fields.end(), key.value);
    if (field == form.fields.end()) {
      if (!refuse) continue;
      return std::unexpected(
          fault_at(out.path_, key, unknown_field(key.value, form.unknown_expected)));
    }
    // A repeated known field is refused whatever the unknown rule says.
    if (out.find(*field)) {
      return std::unexpected(fault_at(out.path_, key, duplicate_field(*field)));
    }
    // The stored pointer refers into node's children, so node must outlive the fields. Fields keep
    // the order of their keys.
    out.values_.emplace_back(*field, &node.children[i + 1]);
  }
  return out;
}

const Node* StructFields::find(std::string_view field) const {
  // A linear search over the fields found; nullptr when the field was absent.
  for (const auto& [name, value] : values_) {
    if (name == field) return value;
  }
  return nullptr;
}

std::expected<const Node*, std::string> StructFields::required(std::string_view field) const {
  const Node* value = find(field);
  // A missing field has no key to point to, so it is reported at the position of the map itself.
  if (!value) return std::unexpected(fault_at(path_, *node_, missing_field(field)));
  return value;
}

}  // namespace tovrin::base::yaml
