/*
 * Builds a Node tree from yaml-cpp's event stream rather than its node API. The parser calls the
 * TreeBuilder handlers in document order; sequences and maps are pushed on a stack when they open
 * and attached to their parent when they close, while scalars and nulls attach at once. Anchored
 * nodes are recorded when finished so later aliases can copy them. parse_single_document drives
 * one builder per document and turns every parse failure into a message.
 */
#include "yaml_tree.hpp"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <map>
#include <optional>
#include <sstream>
#include <utility>

namespace tovrin::core::yaml {
namespace {

class TreeBuilder : public YAML::EventHandler {
 public:
  // Set by a node finished with no container open, so for one document it holds the top node.
  std::optional<Node> root;

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    finish(start(Node::Kind::null, mark, {}), anchor);
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    // at throws for an anchor not seen before, which parse_single_document reports as an error.
    // The copy keeps its children's own positions; only its top is moved to the alias.
    Node copy = anchors_.at(anchor);
    copy.line = mark.line + 1;
    copy.column = mark.column + 1;
    finish(std::move(copy), 0);
  }
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    Node node = start(Node::Kind::scalar, mark, tag);
    node.value = value;
    finish(std::move(node), anchor);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open_.push_back({start(Node::Kind::sequence, mark, tag), anchor});
  }
  void OnSequenceEnd() override { close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open_.push_back({start(Node::Kind::map, mark, tag), anchor});
  }
  void OnMapEnd() override { close(); }

 private:
  // Containers still open, innermost last, each with its anchor so it can be recorded when it
  // closes.
  std::vector<std::pair<Node, YAML::anchor_t>> open_;
  std::map<YAML::anchor_t, Node> anchors_;

  // yaml-cpp marks are zero-based; adding one gives the 1-based line and column.
  static Node start(Node::Kind kind, const YAML::Mark& mark, const std::string& tag) {
    Node node;
    node.kind = kind;
    node.tag = tag;
    node.line = mark.line + 1;
    node.column = mark.column + 1;
    return node;
  }
  void close() {
    auto [node, anchor] = std::move(open_.back());
    open_.pop_back();
    finish(std::move(node), anchor);
  }
  void finish(Node node, YAML::anchor_t anchor) {
    // A container is recorded only when it closes, so the stored copy holds all its children.
    if (anchor != 0) anchors_[anchor] = node;
    if (open_.empty()) {
      root = std::move(node);
    } else {
      open_.back().first.children.push_back(std::move(node));
    }
  }
};

std::string at(const YAML::Mark& mark) {
  if (mark.is_null()) return {};
  return fmt::format(" at line {} column {}", mark.line + 1, mark.column + 1);
}

}  // namespace

std::expected<Node, std::string> parse_single_document(std::string_view text) {
  std::istringstream in{std::string(text)};
  try {
    YAML::Parser parser(in);
    TreeBuilder first;
    // Text with only comments yields no root, so it is refused like empty text.
    if (!parser.HandleNextDocument(first) || !first.root) {
      return std::unexpected("the text holds no YAML document");
    }
    // A fresh builder keeps the first root intact; the second root, when present, gives the extra
    // document's position.
    TreeBuilder second;
    if (parser.HandleNextDocument(second)) {
      std::string where = second.root ? position(*second.root) : std::string();
      return std::unexpected("the text holds more than one YAML document" + where);
    }
    return std::move(*first.root);
  } catch (const YAML::Exception& ex) {
    return std::unexpected(ex.msg + at(ex.mark));
  } catch (const std::exception& ex) {
    return std::unexpected(std::string(ex.what()));
  }
}

std::string position(const Node& node) {
  return fmt::format(" at line {} column {}", node.line, node.column);
}

}  // namespace tovrin::core::yaml
