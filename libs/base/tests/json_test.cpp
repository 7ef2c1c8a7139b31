/*
 * Tests the JSON reader and writer. parse_json_strict refuses malformed text and repeated object
 * keys at any depth, while parse_json with keep_last lets the later key win. Both refuse nesting
 * deeper than kMaxJsonDepth with one fixed error. Json objects write their keys in byte order,
 * OrderedJson keeps them in insertion order, and describe_json_value names values for type errors.
 */
#include "tovrin/base/json.hpp"

#include <gtest/gtest.h>

namespace tovrin::base {
namespace {

TEST(Json, StrictParseRefusesDuplicateKeysAtAnyDepth) {
  auto top = parse_json_strict(R"({"a":1,"a":2})");
  ASSERT_FALSE(top);
  EXPECT_EQ(top.error().text, "duplicate field `a`");

  auto nested = parse_json_strict(R"({"x":[{"k":1},{"k":2,"k":3}]})");
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().text, "duplicate field `k`");

  // The same key in different objects is not a duplicate. Whitespace around the value is accepted,
  // and the output puts "a" before "b" whatever order they were read in.
  auto ok = parse_json_strict(R"( {"b":{"a":[1,{"a":2}]},"a":"x"} )");
  ASSERT_TRUE(ok);
  EXPECT_EQ(to_compact_text(*ok), R"({"a":"x","b":{"a":[1,{"a":2}]}})");
}

TEST(Json, StrictParseRefusesBadText) {
  // The cases are empty text, an unclosed object, a trailing comma, content after the value, a
  // truncated literal and single-quoted keys.
  for (const char* text : {"", "{", "[1,]", "{\"a\":1} x", "nul", "{'a':1}"}) {
    EXPECT_FALSE(parse_json_strict(text)) << text;
  }
}

// `depth` arrays or objects, one inside the next.
std::string nested(std::size_t depth, bool objects) {
  // For depth 2 this gives {"k":{"k":1}} with objects and [[1]] with arrays.
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += objects ? R"({"k":)" : "[";
  text += "1";
  text.append(depth, objects ? '}' : ']');
  return text;
}

TEST(Json, NestingPastTheLimitIsRefusedHoweverDeep) {
  for (bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    // Exactly kMaxJsonDepth levels is accepted, so the limit includes its own value.
    EXPECT_TRUE(parse_json_strict(nested(kMaxJsonDepth, objects)));
    for (std::size_t depth :
         {std::size_t(kMaxJsonDepth) + 1, std::size_t(20000), std::size_t(1000000)}) {
      // keep_last mode shows that the depth check does not depend on duplicate handling. Even a
      // million levels must end in the depth error.
      auto deep = parse_json(nested(depth, objects), DuplicateKeys::keep_last);
      ASSERT_FALSE(deep) << depth;
      EXPECT_EQ(deep.error().text, "recursion limit exceeded");
    }
  }
  // Unclosed and mixed nesting counts the same way.
  EXPECT_FALSE(parse_json_strict(std::string(1000000, '[')));
  std::string mixed;
  // Each pass opens one array and one object, so 100 passes leave 200 levels unclosed.
  for (int i = 0; i < 100; ++i) mixed += R"([{"a":)";
  EXPECT_FALSE(parse_json_strict(mixed));
}

TEST(Json, KeepLastTakesTheLaterOfARepeatedKey) {
  auto read = parse_json(R"({"a":1,"b":{"c":[1],"c":{"d":2}},"a":[3]})", DuplicateKeys::keep_last);
  ASSERT_TRUE(read) << read.error().text;
  // The later "c" replaces an array with an object, so the winning value is taken whole and not
  // merged.
  EXPECT_EQ(to_compact_text(*read), R"({"a":[3],"b":{"c":{"d":2}}})");
  EXPECT_FALSE(parse_json("[1,]", DuplicateKeys::keep_last));
}

TEST(Json, RunTimeObjectsKeepByteOrderAndRecordsKeepFieldOrder) {
  Json run_time = Json::object();
  run_time["zeta"] = 1;
  run_time["Alpha"] = 2;
  run_time["\xC3\xA9"] = 3;  // é sorts after every ASCII key
  run_time["alpha"] = 4;
  // Keys compare as bytes, so "Alpha" (0x41) comes before "alpha" (0x61).
  EXPECT_EQ(to_compact_text(run_time), "{\"Alpha\":2,\"alpha\":4,\"zeta\":1,\"\xC3\xA9\":3}");

  OrderedJson record = OrderedJson::object();
  record["zeta"] = 1;
  record["alpha"] = nullptr;
  // A Json placed inside an OrderedJson keeps its own byte-ordered keys.
  record["args"] = run_time;
  EXPECT_EQ(
      to_compact_text(record),
      "{\"zeta\":1,\"alpha\":null,\"args\":{\"Alpha\":2,\"alpha\":4,\"zeta\":1,\"\xC3\xA9\":3}}");
}

TEST(Json, DescribesValuesForTypeErrors) {
  EXPECT_EQ(describe_json_value(Json(nullptr)), "null");
  EXPECT_EQ(describe_json_value(Json(true)), "boolean `true`");
  EXPECT_EQ(describe_json_value(Json(5)), "integer `5`");
  EXPECT_EQ(describe_json_value(Json(-5)), "integer `-5`");
  EXPECT_EQ(describe_json_value(Json("ping")), "string \"ping\"");
  EXPECT_EQ(describe_json_value(Json::array()), "sequence");
  EXPECT_EQ(describe_json_value(Json::object()), "map");
  // Texts from YAML are not checked for UTF-8; naming one must not throw.
  EXPECT_EQ(describe_json_value(Json("x\xFF")), "string \"x\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace tovrin::base
