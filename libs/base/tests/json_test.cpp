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

  auto ok = parse_json_strict(R"( {"b":{"a":[1,{"a":2}]},"a":"x"} )");
  ASSERT_TRUE(ok);
  EXPECT_EQ(to_compact_text(*ok), R"({"a":"x","b":{"a":[1,{"a":2}]}})");
}

TEST(Json, StrictParseRefusesBadText) {
  for (const char* text : {"", "{", "[1,]", "{\"a\":1} x", "nul", "{'a':1}"}) {
    EXPECT_FALSE(parse_json_strict(text)) << text;
  }
}

TEST(Json, RunTimeObjectsKeepByteOrderAndRecordsKeepFieldOrder) {
  Json run_time = Json::object();
  run_time["zeta"] = 1;
  run_time["Alpha"] = 2;
  run_time["\xC3\xA9"] = 3;  // é sorts after every ASCII key
  run_time["alpha"] = 4;
  EXPECT_EQ(to_compact_text(run_time), "{\"Alpha\":2,\"alpha\":4,\"zeta\":1,\"\xC3\xA9\":3}");

  OrderedJson record = OrderedJson::object();
  record["zeta"] = 1;
  record["alpha"] = nullptr;
  record["args"] = run_time;
  EXPECT_EQ(to_compact_text(record),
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
}

}  // namespace
}  // namespace tovrin::base
