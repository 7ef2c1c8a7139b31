/*
 * Checks how a parsed JSON object is read into a record and what fault text each failure gives.
 * read_json turns text into a JsonValue; MemberReader then walks the object's members against a
 * Field list and hands each known key and its value to a callback. It refuses repeated keys,
 * unknown keys (unless told to skip them) and missing required fields. Built from the source text,
 * the reader adds a line and column to its faults. read_into converts one value into a C++ target
 * and names the kind it expected when the value does not fit.
 */
#include "tovrin/protocol/member_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::protocol {
namespace {

using Unknown = MemberReader::Unknown;

// Per the cases below, a record without "size" still reads while one without "name" is refused as
// missing, so the false on the second entry marks a member that may be absent.
constexpr Field kFields[] = {{"name"}, {"size", false}};

// "ok name=… size=…" or the fault, for the object in `text` read with or without positions.
std::string read_row(std::string_view text, Unknown unknown, bool placed) {
  // A syntax fault from the parser is returned unchanged, so only well-formed text reaches the
  // reader.
  auto doc = read_json(text);
  if (!doc) return doc.error();
  // Only the reader given the text can report positions; the default one reports the same faults
  // without them.
  const MemberReader reader = placed ? MemberReader(text) : MemberReader();
  std::string name;
  // The dash survives when "size" is absent, because the callback runs only for members present in
  // the object.
  std::string size = "-";
  auto read = reader.read_object(*doc, "struct Row", kFields, unknown,
                                 [&](std::string_view key, const JsonValue& value) {
                                   // Any key but "name" is taken as "size": the callback only sees
                                   // keys from kFields, and with skip the unknown keys never reach
                                   // it, which is why the skip case still prints size=-.
                                   return read_into(value, key == "name" ? name : size);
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
  // Each case is read twice; the two expected texts differ only by the position suffix.
  for (const auto& c : cases) {
    EXPECT_EQ(read_row(c.text, c.unknown, false), c.bare) << c.text;
    EXPECT_EQ(read_row(c.text, c.unknown, true), c.placed) << c.text;
  }
}

// Values go to members by key: a field list in another order reads the same record.
TEST(MemberReader, TheOrderOfTheFieldsMovesNoValue) {
  auto doc = read_json(R"({"size":"2","name":"a","flags":["x"],"on":true})");
  ASSERT_TRUE(doc);
  // The second row is the first one reversed, and both must fill the same four targets.
  constexpr Field kOrders[][4] = {{{"name"}, {"size"}, {"flags"}, {"on"}},
                                  {{"on"}, {"flags"}, {"size"}, {"name"}}};
  for (const auto& fields : kOrders) {
    std::string name, size;
    std::vector<std::string> flags;
    bool on = false;
    auto read = MemberReader().read_object(
        *doc, "struct Row", fields, Unknown::refuse,
        [&](std::string_view key, const JsonValue& value) -> std::expected<void, std::string> {
          if (key == "name") return read_into(value, name);
          if (key == "size") return read_into(value, size);
          if (key == "flags") return read_into(value, flags);
          return read_into(value, on);
        });
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(name, "a");
    EXPECT_EQ(size, "2");
    EXPECT_EQ(flags, std::vector<std::string>{"x"});
    EXPECT_TRUE(on);
  }
  // Each value reader names what it expected.
  std::vector<std::string> list;
  // object[0] is the "size" member, the first in text order, so its value is the string "2".
  EXPECT_EQ(read_into(doc->object[0].value, list).error(),
            "invalid type: string \"2\", expected a sequence");
  bool flag = false;
  EXPECT_EQ(read_into(doc->object[0].value, flag).error(),
            "invalid type: string \"2\", expected a boolean");
}

// Tool output holds whole numbers and writes null for what it does not know.
TEST(MemberReader, ReadsWholeNumbersAndNullableValues) {
  struct Case {
    const char* text;
    const char* got;  // the value read, or the fault
  };
  auto read_i64 = [](const JsonValue& value) -> std::string {
    // The 7 is never printed, because on failure the lambda returns the fault text instead of the
    // target.
    std::int64_t out = 7;
    auto read = read_into(value, out);
    return read ? std::to_string(out) : read.error();
  };
  // Both ends of the i64 range are accepted, and one past the top is refused as a value.
  // Fractions, exponents, strings and null are refused as the wrong type, with an exponent shown
  // in decimal form: 1e2 appears as 100.0.
  const Case whole[] = {
      {"-9223372036854775808", "-9223372036854775808"},
      {"0", "0"},
      {"9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {"1.5", "invalid type: floating point `1.5`, expected i64"},
      {"1e2", "invalid type: floating point `100.0`, expected i64"},
      {"\"3\"", "invalid type: string \"3\", expected i64"},
      {"null", "invalid type: null, expected i64"},
  };
  for (const auto& c : whole) {
    auto doc = read_json(c.text);
    ASSERT_TRUE(doc) << c.text;
    EXPECT_EQ(read_i64(*doc), c.got) << c.text;
  }

  // Null empties a value read before; anything else must be of the inner kind.
  auto text = read_json(R"([null,"x",1,[null]])");
  ASSERT_TRUE(text);
  std::optional<std::string> name = "before";
  ASSERT_TRUE(read_into(text->array[0], name));
  EXPECT_EQ(name, std::nullopt);
  ASSERT_TRUE(read_into(text->array[1], name));
  EXPECT_EQ(name, "x");
  EXPECT_EQ(read_into(text->array[2], name).error(),
            "invalid type: integer `1`, expected a string");
  EXPECT_EQ(name, "x");
  std::optional<std::vector<std::string>> list;
  // Null is accepted only for the optional itself; a null element inside the list is judged
  // against the string kind, and the list stays empty.
  EXPECT_EQ(read_into(text->array[3], list).error(), "invalid type: null, expected a string");
  EXPECT_EQ(list, std::nullopt);
  std::optional<std::int64_t> days = 3;
  ASSERT_TRUE(read_into(text->array[0], days));
  EXPECT_EQ(days, std::nullopt);
}

TEST(MemberReader, ARecordWithoutFieldsRefusesAnyKey) {
  auto doc = read_json(R"({"a":1})");
  ASSERT_TRUE(doc);
  // read takes the member list and the end position directly, with an empty field list; the
  // callback accepts anything, so the refusal comes from the reader itself.
  auto read = MemberReader().read(
      doc->object, doc->end, {}, Unknown::refuse,
      [](std::string_view, const JsonValue&) { return std::expected<void, std::string>(); });
  EXPECT_EQ(read.error(), "unknown field `a`, there are no fields");
}

TEST(MemberReader, RepeatsAreRefusedBeforeAnyValueIsJudged) {
  auto doc = read_json(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(doc);
  // refuse_repeats looks only at keys and reports the key met again, here "a", whose second copy
  // comes after "b".
  EXPECT_EQ(MemberReader().refuse_repeats(doc->object).error(), "duplicate field `a`");
  auto distinct = read_json(R"({"a":1,"b":2})");
  ASSERT_TRUE(distinct);
  EXPECT_TRUE(MemberReader().refuse_repeats(distinct->object));
}

}  // namespace
}  // namespace tovrin::protocol
