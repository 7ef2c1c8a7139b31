#include "tovrin/protocol/member_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tovrin::protocol {
namespace {

using Unknown = MemberReader::Unknown;

constexpr Field kFields[] = {{"name"}, {"size", false}};

// "ok name=… size=…" or the fault, for the object in `text` read with or without positions.
std::string read_row(std::string_view text, Unknown unknown, bool placed) {
  auto doc = read_json(text);
  if (!doc) return doc.error();
  const MemberReader reader = placed ? MemberReader(text) : MemberReader();
  std::string name;
  std::string size = "-";
  auto read = reader.read_object(
      *doc, "struct Row", kFields, unknown,
      [&](std::size_t field, const JsonValue& value) -> std::expected<void, std::string> {
        if (value.type != JsonValue::Type::string) {
          return std::unexpected(invalid_type(value, "a string"));
        }
        (field == 0 ? name : size) = value.string;
        return {};
      });
  if (!read) return read.error();
  return "ok name=" + name + " size=" + size;
}

TEST(MemberReader, NamesEachFaultOfARecord) {
  struct Case {
    const char* text;
    Unknown unknown;
    const char* bare;
    const char* placed;
  };
  const Case cases[] = {
      {R"({"size":"2","name":"a"})", Unknown::refuse, "ok name=a size=2", "ok name=a size=2"},
      {R"({"name":"a"})", Unknown::refuse, "ok name=a size=-", "ok name=a size=-"},
      {"[1]", Unknown::refuse, "invalid type: sequence, expected struct Row",
       "invalid type: sequence, expected struct Row at line 1 column 3"},
      // Members are judged in text order: the first fault met is the one told.
      {R"({"name":1,"x":1})", Unknown::refuse, "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 9"},
      {R"({"x":1,"name":1})", Unknown::refuse, "unknown field `x`, expected `name` or `size`",
       "unknown field `x`, expected `name` or `size` at line 1 column 6"},
      {R"({"x":1,"name":"a"})", Unknown::skip, "ok name=a size=-", "ok name=a size=-"},
      {R"({"name":"a","name":2})", Unknown::refuse, "duplicate field `name`",
       "duplicate field `name` at line 1 column 20"},
      // A repeated key is refused even where unknown keys are skipped.
      {R"({"x":1,"name":"a","x":2})", Unknown::skip, "duplicate field `x`",
       "duplicate field `x` at line 1 column 23"},
      {"{\n\"size\":\"1\"\n}", Unknown::refuse, "missing field `name`",
       "missing field `name` at line 3 column 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_row(c.text, c.unknown, false), c.bare) << c.text;
    EXPECT_EQ(read_row(c.text, c.unknown, true), c.placed) << c.text;
  }
}

TEST(MemberReader, ARecordWithoutFieldsRefusesAnyKey) {
  auto doc = read_json(R"({"a":1})");
  ASSERT_TRUE(doc);
  auto read = MemberReader().read(
      doc->object, doc->end, {}, Unknown::refuse,
      [](std::size_t, const JsonValue&) { return std::expected<void, std::string>(); });
  EXPECT_EQ(read.error(), "unknown field `a`, there are no fields");
}

TEST(MemberReader, RepeatsAreRefusedBeforeAnyValueIsJudged) {
  auto doc = read_json(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(MemberReader().refuse_repeats(doc->object).error(), "duplicate field `a`");
  auto distinct = read_json(R"({"a":1,"b":2})");
  ASSERT_TRUE(distinct);
  EXPECT_TRUE(MemberReader().refuse_repeats(distinct->object));
}

}  // namespace
}  // namespace tovrin::protocol
