/*
 * Tests the YAML reader. parse_single_document and parse_documents build Node trees that keep key
 * order, repeated keys, quoting tags and source positions. resolve_scalar and describe type plain
 * scalars by the core schema. to_json converts a tree that has string keys and finite numbers.
 * StructFields reads a mapping as a struct with named fields. A map node stores keys and values in
 * turn in children, so key i is at 2*i and its value at 2*i+1. Limits on nesting, alias expansion
 * and node count make large inputs fail with an error that gives a line and column.
 */
#include "tovrin/base/yaml.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tovrin::base::yaml {
namespace {

using Kind = Node::Kind;

// A failed parse is recorded as a test failure and an empty Node is returned, so later checks can
// still run.
Node parse_ok(std::string_view text) {
  auto node = parse_single_document(text);
  EXPECT_TRUE(node) << node.error();
  return node ? *node : Node{};
}

// Builds a scalar without parsing so that any tag can be set by hand. In the cases below, "?"
// resolves by content and "!" keeps the text as a string.
Node scalar(std::string tag, std::string text) {
  Node node;
  node.kind = Kind::scalar;
  node.tag = std::move(tag);
  node.value = std::move(text);
  return node;
}

enum Type { null, boolean, unsigned_, signed_, floating, text };

// Unsigned is tested before the general integer test, so a non-negative integer maps to unsigned_.
Type type_of(const Json& value) {
  if (value.is_boolean()) return boolean;
  if (value.is_number_unsigned()) return unsigned_;
  if (value.is_number_integer()) return signed_;
  if (value.is_number_float()) return floating;
  if (value.is_string()) return text;
  return null;
}

// The boundaries below work as follows. Integers from 0 to 2^64-1 are unsigned and negatives down
// to -2^63 are signed, while one past either end becomes floating point. Only lowercase 0x and 0o
// prefixes count, and underscores are not digits. Exactly lowercase, capitalised or uppercase
// spellings match, so "nULL" and "tRue" stay text. A NaN cannot carry a sign.
TEST(Yaml, CoreSchemaResolution) {
  struct Case {
    std::string tag;
    std::string text;
    Type type;
    std::string described;
  } cases[] = {
      {"?", "", null, "null"},
      {"?", "~", null, "null"},
      {"?", "NULL", null, "null"},
      {"?", "nULL", text, "string \"nULL\""},
      {"?", "True", boolean, "boolean `true`"},
      {"?", "FALSE", boolean, "boolean `false`"},
      {"?", "yes", text, "string \"yes\""},  // a YAML 1.1 boolean only
      {"?", "tRue", text, "string \"tRue\""},
      {"?", "+5", unsigned_, "integer `5`"},
      {"?", "007", unsigned_, "integer `7`"},
      {"?", "-5", signed_, "integer `-5`"},
      {"?", "-0", signed_, "integer `0`"},
      {"?", "18446744073709551615", unsigned_, "integer `18446744073709551615`"},
      {"?", "18446744073709551616", floating, "floating point `1.8446744073709552e+19`"},
      {"?", "-9223372036854775808", signed_, "integer `-9223372036854775808`"},
      {"?", "-9223372036854775809", floating, "floating point `-9.223372036854776e+18`"},
      {"?", "0o17", unsigned_, "integer `15`"},
      {"?", "0o8", text, "string \"0o8\""},
      {"?", "0x1F", unsigned_, "integer `31`"},
      {"?", "0X1F", text, "string \"0X1F\""},
      {"?", "0x", text, "string \"0x\""},
      {"?", "1_000", text, "string \"1_000\""},
      {"?", "1.5", floating, "floating point `1.5`"},
      {"?", ".5", floating, "floating point `0.5`"},
      {"?", "5.", floating, "floating point `5.0`"},
      {"?", "+1E3", floating, "floating point `1000.0`"},
      {"?", "1e", text, "string \"1e\""},
      {"?", ".", text, "string \".\""},
      {"?", "-.Inf", floating, "floating point `-inf`"},
      {"?", "+.INF", floating, "floating point `inf`"},
      {"?", ".NaN", floating, "floating point `NaN`"},
      {"?", "-.nan", text, "string \"-.nan\""},
      {"!", "5", text, "string \"5\""},  // quoted
      {"!", "", text, "string \"\""},
      {"tag:yaml.org,2002:str", "true", text, "string \"true\""},
      {"tag:yaml.org,2002:int", "5", unsigned_, "integer `5`"},
      {"!custom", "", null, "null"},
  };
  for (const auto& c : cases) {
    const Node node = scalar(c.tag, c.text);
    const Json value = resolve_scalar(node);
    const std::string name = c.tag + " " + c.text;
    EXPECT_EQ(type_of(value), c.type) << name;
    // describe gives the wording that later error messages use for the value.
    EXPECT_EQ(describe(node), c.described) << name;
  }

  // Only scalars resolve; an empty node is named apart from a written null.
  EXPECT_EQ(describe(parse_ok("a:\n").children[1]), "unit value");
  EXPECT_EQ(describe(parse_ok("[1]")), "sequence");
  EXPECT_EQ(describe(parse_ok("{a: 1}")), "map");
  EXPECT_TRUE(resolve_scalar(parse_ok("[1]")).is_null());
}

TEST(Yaml, TreeKeepsKeyOrderDuplicatesQuotingAndPositions) {
  // Three key and value pairs give six children, in the order they were written.
  const Node root = parse_ok("b: 1\na: 'x'\nb: [\"2\", {c: }]\n");
  ASSERT_EQ(root.kind, Kind::map);
  ASSERT_EQ(root.children.size(), 6u);
  EXPECT_EQ(root.children[0].value, "b");
  EXPECT_EQ(root.children[2].value, "a");
  EXPECT_EQ(root.children[4].value, "b");  // a key given twice is kept, to be refused by callers
  EXPECT_TRUE(root.children[1].is_plain());
  EXPECT_EQ(root.children[3].tag, "!");
  EXPECT_FALSE(root.children[3].is_plain());

  const Node& list = root.children[5];
  EXPECT_EQ(list.kind, Kind::sequence);
  EXPECT_EQ(position(list), " at line 3 column 4");
  ASSERT_EQ(list.children.size(), 2u);
  EXPECT_EQ(list.children[0].value, "2");
  // Counting b, colon, space, [, ", 2, ", comma and space puts the "{" at column 10.
  EXPECT_EQ(position(list.children[1]), " at line 3 column 10");
  // A key with nothing after its colon gets a node of kind null.
  EXPECT_EQ(list.children[1].children[1].kind, Kind::null);
  EXPECT_EQ(position(root.children[4]), " at line 3 column 1");
  // A default Node has no position, so no text is added.
  EXPECT_EQ(position(Node{}), "");
}

TEST(Yaml, AliasesAreCopiesPlacedAtTheAlias) {
  const Node root = parse_ok("a: &x {k: v}\nb: *x\n");
  // children[3] is the value of "b", the copy made in place of *x.
  const Node& copy = root.children[3];
  ASSERT_EQ(copy.kind, Kind::map);
  EXPECT_EQ(copy.children[1].value, "v");
  EXPECT_EQ(position(copy), " at line 2 column 4");
  EXPECT_EQ(position(copy.children[0]), " at line 1 column 8");  // its insides stay where written

  struct Case {
    std::string text;
    std::string error;
  } refused[] = {
      {"a: &x [1, *x]\n", "the alias refers to a node that contains it at line 1 column 11"},
      {"a: &x {k: *x}\n", "the alias refers to a node that contains it at line 1 column 11"},
      {"a: *x\n", "the referenced anchor is not defined at line 1 column 4"},
  };
  // Both readers must give the same error, with the position of the alias.
  for (const auto& c : refused) {
    auto single = parse_single_document(c.text);
    ASSERT_FALSE(single) << c.text;
    EXPECT_EQ(single.error(), c.error);
    auto all = parse_documents(c.text);
    ASSERT_FALSE(all) << c.text;
    EXPECT_EQ(all.error(), c.error);
  }
}

TEST(Yaml, DeepNestingAndAliasBombsAreRefused) {
  auto brackets = [](std::size_t depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
  };
  auto flow = [&](std::size_t depth) { return "a: " + brackets(depth, "1") + "\n"; };
  auto block = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += std::string(i, ' ') + "k:\n";
    return text + std::string(depth, ' ') + "v\n";
  };
  // The root mapping takes one level.
  EXPECT_TRUE(parse_single_document(flow(kMaxYamlDepth - 1)));
  EXPECT_TRUE(parse_single_document(block(kMaxYamlDepth)));

  // Each level of the block form costs as many bytes as it is deep, so it stays shorter.
  // An alias counts with the depth of the node it copies: 1 + 30 + 100 levels.
  std::string deep_alias = "a: &x " + brackets(100, "1") + "\nb: " + brackets(30, "*x") + "\n";
  // With 90 levels, 1 + 30 + 90 = 121 is accepted, while the 100-level version, at 131, is
  // refused.
  EXPECT_TRUE(parse_single_document("a: &x " + brackets(90, "1") + "\nb: " + brackets(30, "*x")));
  // The inputs range from one level over the limit to a million levels, to show that the refusal
  // does not depend on size.
  std::string deep[] = {flow(kMaxYamlDepth),      flow(20000), flow(1000000),
                        block(kMaxYamlDepth + 1), block(1000), deep_alias};
  for (const auto& text : deep) {
    auto single = parse_single_document(text);
    ASSERT_FALSE(single) << text.size();
    EXPECT_TRUE(single.error().starts_with("recursion limit exceeded at line")) << single.error();
    EXPECT_FALSE(parse_documents(text));
  }

  // Nine anchors, each ten copies of the one before: 10^9 nodes from a few hundred bytes.
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 9; ++i) {
    std::string prev = "*a" + std::to_string(i - 1);
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    // Each list holds ten aliases of the anchor before it, so a1 has 100 leaves, a2 has 1000, and
    // so on.
    for (int j = 0; j < 10; ++j) bomb += (j ? ", " : "") + prev;
    bomb += "]\n";
  }
  auto bombed = parse_single_document(bomb);
  ASSERT_FALSE(bombed);
  EXPECT_TRUE(bombed.error().starts_with("the text holds too many nodes at line"))
      << bombed.error();
  // Spread over many documents it is refused as well.
  std::string spread;
  // Each copy stops before a4, so a3 expands to 10^4 leaves in each of the 30 documents.
  for (int i = 0; i < 30; ++i) spread += "---\n" + bomb.substr(0, bomb.find("a4:"));
  EXPECT_FALSE(parse_documents(spread));
}

TEST(Yaml, DocumentCount) {
  struct Case {
    std::string text;
    std::string single_error;  // "" when it holds one document
    std::size_t documents;     // SIZE_MAX: parse_documents fails
  } cases[] = {
      {"", "the text holds no YAML document", 0},
      {"# only a comment\r\n", "the text holds no YAML document", 0},
      {"a: 1\n...\n", "", 1},
      {"---\n", "", 1},
      {"a: 1\n---\n", "the text holds more than one YAML document at line 3 column 1", 2},
      {"a: 1\r\n---\r\nb: 2\r\n", "the text holds more than one YAML document at line 3 column 1",
       2},
      // The single reader stops at the second document; reading all of them finds the fault.
      {"a: 1\n---\nb\n---\n[bad\n", "the text holds more than one YAML document at line 3 column 1",
       SIZE_MAX},
      {"a: [1\n", "end of sequence flow not found at line 2 column 1", SIZE_MAX},
  };
  for (const auto& c : cases) {
    auto single = parse_single_document(c.text);
    // An empty string stands for success, so a single comparison checks both the outcome and the
    // message.
    EXPECT_EQ(single ? std::string() : single.error(), c.single_error) << c.text;
    auto all = parse_documents(c.text);
    if (c.documents == SIZE_MAX) {
      EXPECT_FALSE(all) << c.text;
    } else {
      ASSERT_TRUE(all) << c.text << ": " << all.error();
      EXPECT_EQ(all->size(), c.documents) << c.text;
    }
  }
  auto syntax = parse_documents("a: 1\n---\n[bad\n");
  ASSERT_FALSE(syntax);
  EXPECT_EQ(syntax.error(), "end of sequence flow not found at line 4 column 1");
}

TEST(Yaml, ToJson) {
  auto value = to_json(parse_ok(
      "a: 1\n5: [x, '7', ~, -2, 1.5, true]\nnested: {k: 1, k: 2}\na: {}\n\"q\": !!str 8\n"));
  ASSERT_TRUE(value) << value.error();
  // Keys are the scalars' text; a key given twice keeps the later value.
  EXPECT_EQ(to_compact_text(*value),
            R"({"5":["x","7",null,-2,1.5,true],"a":{},"nested":{"k":2},"q":"8"})");

  struct Case {
    std::string text;
    std::string error;
  } refused[] = {
      {"a: {[k]: 1}\n", "invalid type: sequence, expected a string key at line 1 column 5"},
      {"a: {~: 1}\n", "invalid type: unit value, expected a string key at line 1 column 5"},
      {"a: [1, .inf]\n",
       "invalid value: floating point `inf`, expected a finite number at line 1 "
       "column 8"},
      {"a: {b: .nan}\n",
       "invalid value: floating point `NaN`, expected a finite number at line 1 "
       "column 8"},
      {"a: 1e999\n",
       "invalid value: floating point `inf`, expected a finite number at line 1 "
       "column 4"},
  };
  for (const auto& c : refused) {
    auto result = to_json(parse_ok(c.text));
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(), c.error);
  }
}

// "ok a=… b=…" or the fault, for the mapping in `text` read as a struct with fields a and b.
std::string read_ab(std::string_view text, StructFields::Unknown unknown) {
  // The rule lambda names a non-map node "node " plus its value, so a sequence key, whose value is
  // empty, is shown as "node ".
  static constexpr std::string_view kFields[] = {"a", "b"};
  Node node = parse_ok(text);
  auto fields = StructFields::read(
      node, "row", {"struct Row", kFields, unknown, "`a` or `b`", [](const Node& n) {
                      return n.kind == Kind::map ? std::string("map") : "node " + n.value;
                    }});
  if (!fields) return fields.error();
  auto a = fields->required("a");
  if (!a) return a.error();
  const Node* b = fields->find("b");
  // path_of joins the reader's name and the field, giving "row.a".
  return "ok a=" + (*a)->value + " b=" + (b ? b->value : "-") + " at " + fields->path_of("a");
}

TEST(StructFields, ReadsAMappingAsAStruct) {
  using enum StructFields::Unknown;
  struct Case {
    const char* text;
    StructFields::Unknown unknown;
    const char* result;
  };
  // An unknown field is refused or passed over according to the Unknown setting. A known field
  // given twice is refused either way. A missing required field is reported at the position of the
  // mapping.
  const Case cases[] = {
      {"b: 2\na: 1\n", refuse, "ok a=1 b=2 at row.a"},
      {"a: 1\n", refuse, "ok a=1 b=- at row.a"},
      // The caller's rule names what does not fit.
      {"x\n", refuse, "row: invalid type: node x, expected struct Row at line 1 column 1"},
      {"a: 1\nc: 3\n", refuse, "row: unknown field `c`, expected `a` or `b` at line 2 column 1"},
      {"a: 1\nc: 3\n", skip, "ok a=1 b=- at row.a"},
      {"a: 1\n[k]: 3\n", refuse,
       "row: invalid type: node , expected a field name at line 2 column 1"},
      {"a: 1\n[k]: 3\n", skip, "ok a=1 b=- at row.a"},
      // A field given twice is a fault either way; an unknown key given twice is not.
      {"a: 1\na: 2\n", skip, "row: duplicate field `a` at line 2 column 1"},
      {"c: 1\nc: 2\na: 1\n", skip, "ok a=1 b=- at row.a"},
      {"b: 2\n", refuse, "row: missing field `a` at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_ab(c.text, c.unknown), c.result) << c.text;
}

TEST(StructFields, FaultsAtTheTopNameNoPath) {
  const Node node = parse_ok("x: 1\n");
  // An empty path adds no prefix, and a non-empty one is followed by ": ". field_path joins with a
  // dot only after a non-empty path.
  EXPECT_EQ(fault_at("", node, "bad"), "bad at line 1 column 1");
  EXPECT_EQ(fault_at("a.b", node, "bad"), "a.b: bad at line 1 column 1");
  EXPECT_EQ(field_path("", "a"), "a");
  EXPECT_EQ(field_path("x[1]", "a"), "x[1].a");
}

}  // namespace
}  // namespace tovrin::base::yaml
