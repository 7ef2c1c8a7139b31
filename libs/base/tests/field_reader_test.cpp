/*
 * Tests the shared message texts, the enumerations built from X-macro lists, the single-value
 * readers and FieldReader. Table cases pass each result through err, so successes and exact error
 * texts sit in one column. FieldReader cases cover the two null rules, paths that prefix faults,
 * refusal of unknown keys, and value_or_null on absent fields and non-objects.
 */
#include "tovrin/base/field_reader.hpp"

#include <gtest/gtest.h>

#include <type_traits>

namespace tovrin::base {

// One list feeds both the enumerators, through TOVRIN_ENUM_VALUE, and the name table, through
// TOVRIN_ENUM_NAMES, so the two agree in order and count.
#define TOVRIN_COLOUR_LIST(X) X(red) X(green) X(blue)
enum class Colour { TOVRIN_COLOUR_LIST(TOVRIN_ENUM_VALUE) };
TOVRIN_ENUM_NAMES(Colour, TOVRIN_COLOUR_LIST)

#define TOVRIN_SIDE_LIST(X) X(left) X(right)
enum class Side { TOVRIN_SIDE_LIST(TOVRIN_ENUM_VALUE) };
TOVRIN_ENUM_NAMES(Side, TOVRIN_SIDE_LIST)

#define TOVRIN_ITEM_LIST(X) X(string) X(enum_)
enum class Item { TOVRIN_ITEM_LIST(TOVRIN_ENUM_VALUE) };
// `enum_` avoids the keyword; its name drops the underscore, as the EnumNames test checks.
TOVRIN_ENUM_NAMES(Item, TOVRIN_ITEM_LIST)

namespace {

// "ok" or the error's text.
template <class R>
std::string err(const R& result) {
  // Turns any result into one string, so a case table can hold successes and errors in one column.
  return result ? std::string("ok") : result.error();
}

TEST(FieldMessages, ReadAsEveryReaderWritesThem) {
  EXPECT_EQ(missing_field("id"), "missing field `id`");
  EXPECT_EQ(duplicate_field("id"), "duplicate field `id`");
  EXPECT_EQ(unknown_field("x", expected_names({"a", "b"})),
            "unknown field `x`, expected `a` or `b`");
  EXPECT_EQ(unknown_field("x", ""), "unknown field `x`, there are no fields");
  EXPECT_EQ(unknown_variant("x", expected_names({"a"})), "unknown variant `x`, expected `a`");
  EXPECT_EQ(invalid_type_text("map", "a string"), "invalid type: map, expected a string");
  EXPECT_EQ(invalid_value_text("integer `-1`", "u64"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(invalid_length(2, "struct R with 3 elements"),
            "invalid length 2, expected struct R with 3 elements");
  EXPECT_EQ(invalid_type(Json(5), "a string"), "invalid type: integer `5`, expected a string");
}

TEST(FieldMessages, NameListsFollowTheirCount) {
  EXPECT_EQ(expected_names({"a"}), "`a`");
  EXPECT_EQ(expected_names({"a", "b"}), "`a` or `b`");
  EXPECT_EQ(expected_names({"a", "b", "c"}), "one of `a`, `b`, `c`");
  EXPECT_EQ(quoted_names({"a", "b"}), "`a`, `b`");
  // Enumerations always list every name after "one of", two names included.
  EXPECT_EQ(unknown_enum_variant<Side>("up"),
            "unknown variant `up`, expected one of `left`, `right`");
}

TEST(EnumNames, NameEveryListedValueAndDropAKeywordsUnderscore) {
  static_assert(enum_count<Colour>() == 3);
  EXPECT_EQ(enum_name(Colour::blue), "blue");
  // Only the name without the underscore is accepted back, and lookup is case-sensitive, so `Red`
  // is not found.
  EXPECT_EQ(enum_name(Item::enum_), "enum");
  EXPECT_EQ(enum_from_name<Item>("enum"), Item::enum_);
  EXPECT_EQ(enum_from_name<Item>("enum_"), std::nullopt);
  EXPECT_EQ(enum_from_name<Colour>("Red"), std::nullopt);
}

TEST(EnumNamesDeathTest, AValueOutsideItsEnumerationEndsTheProcess) {
#ifdef _WIN32
  GTEST_SKIP() << "death tests are unreliable under Wine";
#else
  // 3 is one past blue, the last listed value, so enum_name aborts with that message.
  EXPECT_DEATH(enum_name(static_cast<Colour>(3)), "a value outside its enumeration");
#endif
}

TEST(FieldValues, RefuseEachWrongValueByName) {
  struct Case {
    const char* json;
    // Captureless lambdas convert to this function pointer, which lets readers with differing
    // signatures share one table.
    std::string (*read)(const Json&);
    const char* error;
  };
  // Both ends of the i64 range pass, one past the maximum is an invalid value, and 1.5 is an
  // invalid type. In lists, a bad element reports the element's expectation, while a non-list
  // reports a sequence.
  const Case cases[] = {
      {"1", [](const Json& v) { return err(read_bool(v)); },
       "invalid type: integer `1`, expected a boolean"},
      {"true", [](const Json& v) { return err(read_string(v)); },
       "invalid type: boolean `true`, expected a string"},
      {"{}", [](const Json& v) { return err(read_array(v)); },
       "invalid type: map, expected a sequence"},
      {R"(["a",2])", [](const Json& v) { return err(read_string_list(v)); },
       "invalid type: integer `2`, expected a string"},
      {"9223372036854775807", [](const Json& v) { return err(read_i64(v, "i64")); }, "ok"},
      {"-9223372036854775808", [](const Json& v) { return err(read_i64(v, "i64")); }, "ok"},
      {"9223372036854775808", [](const Json& v) { return err(read_i64(v, "i64")); },
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"1.5", [](const Json& v) { return err(read_i64(v, "i64")); },
       "invalid type: floating point `1.5`, expected i64"},
      {R"("blue")", [](const Json& v) { return err(read_enum<Colour>(v, "enum Colour")); }, "ok"},
      {R"("pink")", [](const Json& v) { return err(read_enum<Colour>(v, "enum Colour")); },
       "unknown variant `pink`, expected one of `red`, `green`, `blue`"},
      {"null", [](const Json& v) { return err(read_enum<Colour>(v, "enum Colour")); },
       "invalid type: null, expected enum Colour"},
      {R"(["red",3])", [](const Json& v) { return err(read_enum_list<Colour>(v, "enum Colour")); },
       "invalid type: integer `3`, expected enum Colour"},
      {R"("red")", [](const Json& v) { return err(read_enum_list<Colour>(v, "enum Colour")); },
       "invalid type: string \"red\", expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(Json::parse(c.json)), c.error) << c.json;

  // A successful list keeps the order of the input.
  auto colours = read_enum_list<Colour>(Json::parse(R"(["blue","red"])"), "enum Colour");
  ASSERT_TRUE(colours);
  EXPECT_EQ(*colours, (std::vector<Colour>{Colour::blue, Colour::red}));
}

TEST(FieldReader, RequiredAndOptionalFieldsWithEitherNullRule) {
  // `gone` is null and `count` holds a string, to tell the two null rules apart.
  const Json object = Json::parse(R"({"name":"a","gone":null,"count":"3"})");

  const Json list = Json::array();
  // Opening anything but an object fails with the given name as the expectation.
  EXPECT_EQ(FieldReader::open(list, "struct Row").error(),
            "invalid type: sequence, expected struct Row");

  FieldReader plain(object);
  EXPECT_EQ(*plain.required("name", read_string), "a");
  EXPECT_EQ(plain.required("missing", read_string).error(), "missing field `missing`");
  // Null is a value here, and a wrong one for a string.
  EXPECT_EQ(plain.required("gone", read_string).error(), "invalid type: null, expected a string");
  EXPECT_EQ(plain.optional("gone", read_string).error(), "invalid type: null, expected a string");
  EXPECT_EQ(plain.optional("absent", read_string).value(), std::nullopt);

  // With Null::is_missing a null field reads as absent: required reports it missing and optional
  // gives nullopt. A wrong non-null value is still an error.
  FieldReader rows(object, FieldReader::Null::is_missing);
  EXPECT_EQ(rows.required("gone", read_bool).error(), "missing field `gone`");
  EXPECT_EQ(rows.optional("gone", read_bool).value(), std::nullopt);
  EXPECT_EQ(rows.optional("count", read_bool).error(),
            "invalid type: string \"3\", expected a boolean");
  EXPECT_EQ(rows.optional("name", read_string).value(), "a");
  ASSERT_TRUE(rows.required("name"));
  // The address matches, so required without a reader points at the element inside the object.
  EXPECT_EQ(*rows.required("name"), &object["name"]);
}

// A reader keeps a reference to its object: one made from a temporary would dangle.
static_assert(!std::is_constructible_v<FieldReader, Json>);
static_assert(std::is_constructible_v<FieldReader, const Json&>);

TEST(FieldReader, ReadersWithAnExpectedTextPassByName) {
  const Json object = Json::parse(R"({"n":1.5,"colours":["red","pink"]})");
  FieldReader fields(object);
  // The text after the reader becomes the reader's expectation in the message.
  EXPECT_EQ(fields.required("n", read_i64, "i64").error(),
            "invalid type: floating point `1.5`, expected i64");
  EXPECT_EQ(fields.optional("colours", read_enum_list<Colour>, "enum Colour").error(),
            "unknown variant `pink`, expected one of `red`, `green`, `blue`");
  // An absent optional field gives nullopt, also for readers that take an expected text.
  EXPECT_EQ(fields.optional("m", read_i64, "i64").value(), std::nullopt);
}

TEST(FieldReader, APathPlacesEveryFault) {
  const Json doc = Json::parse(R"({"drives":[{"letter":5,"size":1}],"top":"x"})");
  const Json& drive = doc["drives"][0];

  struct Case {
    std::string path;
    std::string missing;
    std::string wrong;
  };
  // "-" marks a reader with no at() call, which is not the same as an empty path. Only a set path,
  // even an empty one, prefixes a field's fault with its key.
  const Case cases[] = {
      // No path: the bare messages every reader gave before paths existed.
      {"-", "missing field `free`", "invalid type: integer `5`, expected a string"},
      // The top of a document: a field's fault names its key.
      {"", "missing field `free`", "letter: invalid type: integer `5`, expected a string"},
      {"drives[0]", "drives[0]: missing field `free`",
       "drives[0].letter: invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    FieldReader fields = c.path == "-" ? FieldReader(drive) : FieldReader(drive).at(c.path);
    EXPECT_EQ(fields.required("free", read_i64, "u64").error(), c.missing) << c.path;
    EXPECT_EQ(fields.required("letter", read_string).error(), c.wrong) << c.path;
    // optional reports a present but wrong value exactly as required does.
    EXPECT_EQ(fields.optional("letter", read_string).error(), c.wrong) << c.path;
  }

  // open_at checks that the value is an object and places a failure at the given path.
  EXPECT_EQ(FieldReader::open_at(doc["top"], "top", "a map").error(),
            "top: invalid type: string \"x\", expected a map");
  auto nested = FieldReader::open_at(drive, "drives[0]", "a drive");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->path_of("letter"), "drives[0].letter");
  // With an empty path, a field's path is its bare key.
  EXPECT_EQ(FieldReader(doc).at("").path_of("top"), "top");
}

TEST(FieldReader, RefusesTheFirstUnknownKey) {
  const Json object = Json::parse(R"({"letter":"C:","size":1})");
  struct Case {
    std::initializer_list<std::string_view> keys;
    const char* error;
  };
  // Allowed names that are absent, like `free`, are fine. The message lists the allowed names in
  // the expected_names form and reports the first unknown key met.
  const Case cases[] = {
      {{"letter", "size"}, "ok"},
      {{"letter", "size", "free"}, "ok"},
      {{"letter"}, "drives[1]: unknown field `size`, expected `letter`"},
      {{"letter", "free"}, "drives[1]: unknown field `size`, expected `letter` or `free`"},
      {{"letter", "free", "used"},
       "drives[1]: unknown field `size`, expected one of `letter`, `free`, `used`"},
      {{}, "drives[1]: unknown field `letter`, there are no fields"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(err(FieldReader(object).at("drives[1]").refuse_unknown(c.keys)), c.error);
  }
}

TEST(FieldReader, ValueOrNullStandsInForAnAbsentField) {
  const Json object = Json::parse(R"({"a":true})");
  EXPECT_EQ(FieldReader(object).value_or_null("a"), Json(true));
  EXPECT_TRUE(FieldReader(object).value_or_null("b").is_null());
  const Json array = Json::array();
  // A non-object holds no fields, so any key gives null rather than an error.
  EXPECT_TRUE(FieldReader(array).value_or_null("a").is_null());
}

}  // namespace
}  // namespace tovrin::base
