#include "tovrin/protocol/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tovrin/protocol/quoted.hpp"

namespace tovrin::protocol {
namespace {

TEST(JsonReader, ReadsEveryKindOfValueKeepingMemberOrderAndRepeats) {
  // The key "a" comes twice and both members are kept in order; 18446744073709551615 fits only as
  // unsigned, while the longer "big" number fits in no 64-bit integer and becomes floating point.
  auto v = read_json(
      " {\"b\":[true,false,null],\"a\":-5,\"a\":18446744073709551615,\"f\":1.5e1,"
      "\"s\":\"\\u0416\\ud83d\\ude00\\n\\/\xC3\xA9\",\"big\":123456789012345678901234} \r\n");
  ASSERT_TRUE(v) << v.error();
  ASSERT_EQ(v->type, JsonValue::Type::object);
  ASSERT_EQ(v->object.size(), 6u);
  EXPECT_EQ(v->object[0].key, "b");
  EXPECT_EQ(v->object[0].value.array.size(), 3u);
  EXPECT_TRUE(v->object[0].value.array[0].boolean);
  EXPECT_EQ(v->object[0].value.array[2].type, JsonValue::Type::null);
  EXPECT_EQ(v->object[1].value.type, JsonValue::Type::integer);
  EXPECT_EQ(v->object[1].value.integer, -5);
  EXPECT_EQ(v->object[2].key, "a");
  EXPECT_EQ(v->object[2].value.unsigned_integer, 18446744073709551615u);
  EXPECT_EQ(v->object[3].value.floating, 15.0);
  // The escaped surrogate pair becomes one four-byte UTF-8 character, and the raw bytes after the
  // escapes are kept as they are.
  EXPECT_EQ(v->object[4].value.string, "\xD0\x96\xF0\x9F\x98\x80\n/\xC3\xA9");
  EXPECT_EQ(v->object[5].value.type, JsonValue::Type::floating);
}

TEST(JsonReader, SyntaxFaultsNameTheFaultAndWhereItIs) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"fals3", "expected ident at line 1 column 5"},
      {"x", "expected value at line 1 column 1"},
      {"[}", "expected value at line 1 column 2"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"-", "invalid number at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xC3\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},
      {std::string("\"a\x01\""),
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2}", "key must be a string at line 1 column 8"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{}\n\n  x", "trailing characters at line 3 column 3"},
  };
  // Each case must fail with exactly this text; the column counts the bytes read on the line when
  // the fault is seen, e.g. "[1 2]" fails at column 4 on the 2, and an empty input at column 0.
  for (const auto& c : cases) {
    auto v = read_json(c.text);
    ASSERT_FALSE(v) << quoted_text(c.text);
    EXPECT_EQ(v.error(), c.error) << quoted_text(c.text);
  }
}

TEST(JsonReader, KeepsWhereEachValueEnds) {
  // Record readers name these places in their own faults.
  auto v = read_json(" {\"a\":[1, \"x\"],\n\"b\" : true} ");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->end, 27u);
  const auto& a = v->object.at(0);
  EXPECT_EQ(a.value.end, 14u);
  EXPECT_EQ(a.value.array.at(0).end, 8u);
  EXPECT_EQ(a.value.array.at(1).end, 13u);
  const auto& b = v->object.at(1);
  EXPECT_EQ(b.value.end, 26u);
  // Offset 27 falls on the second line, which starts after byte 16, so the column is 27 - 16 = 11.
  EXPECT_EQ(with_position("missing field `c`", " {\"a\":[1, \"x\"],\n\"b\" : true} ", v->end),
            "missing field `c` at line 2 column 11");
  // An offset beyond the text is taken as its end, so "ab" gives column 2.
  EXPECT_EQ(with_position("m", "ab", 99), "m at line 1 column 2");
}

TEST(JsonReader, NestingStopsAfter128Levels) {
  // 128 levels read; in the 129-level case the 129th opening bracket fails at column 129.
  std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(read_json(ok));
  std::string deep = std::string(129, '[') + std::string(129, ']');
  auto v = read_json(deep);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), "recursion limit exceeded at line 1 column 129");
  // A nesting bomb is refused without reading it all.
  EXPECT_FALSE(read_json(std::string(100000, '[')));
}

// Each text must parse and be described exactly so; floating point keeps ".0" for 1000 but uses an
// exponent for 1e100.
TEST(JsonReader, DescribesFoundValuesInTypeFaults) {
  struct Case {
    const char* text;
    const char* described;
  } cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"7", "integer `7`"},
      {"-7", "integer `-7`"},
      {"1.5", "floating point `1.5`"},
      {"1e3", "floating point `1000.0`"},
      {"\"a\\\"b\\\\\\n\"", "string \"a\\\"b\\\\\\n\""},
      // Control characters as JSON writes them, the rule of every other reader.
      {"\"\\u0001\\u007f\"", "string \"\\u0001\x7f\""},
      {"1e100", "floating point `1e+100`"},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    auto v = read_json(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(describe_json_value(*v), c.described) << c.text;
  }
}

TEST(Quoted, EscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(quoted_text(""), "\"\"");
  EXPECT_EQ(quoted_text("C:\\Program Files\\Tovrin\\tovrin-app.exe"),
            "\"C:\\\\Program Files\\\\Tovrin\\\\tovrin-app.exe\"");
  EXPECT_EQ(quoted_text("a\"b\tc\rd\ne"), "\"a\\\"b\\tc\\rd\\ne\"");
  EXPECT_EQ(quoted_text(std::string("\x00\x1b\x7f", 3)), "\"\\u{0}\\u{1b}\\u{7f}\"");
  // U+0085 is a C1 control and is escaped; the no-break space and the Cyrillic letter stay as they
  // are.
  EXPECT_EQ(quoted_text("\xC2\x85 \xC2\xA0 \xD0\x96"), "\"\\u{85} \xC2\xA0 \xD0\x96\"");
  std::vector<std::string> names{"Wi-Fi", "Eth\"ernet"};
  EXPECT_EQ(quoted_list(names), "[\"Wi-Fi\", \"Eth\\\"ernet\"]");
  EXPECT_EQ(quoted_list({}), "[]");
  // A whole line keeps its quoted parts as they are; only control characters change.
  EXPECT_EQ(escaped_controls("rejected caller \"C:\\\\x\"\r\n\x1b[31mok\t\xC2\x9B \xD0\x96"),
            "rejected caller \"C:\\\\x\"\\r\\n\\u{1b}[31mok\\t\\u{9b} \xD0\x96");
  // Line and paragraph separators and the bidirectional controls would make a viewer show other
  // text than the line holds; their neighbours (U+2027, U+202F, and U+2065, which is unassigned)
  // stay as they are.
  EXPECT_EQ(escaped_controls("a\u2028b\u2029c\u202Ad\u202Ee\u2066f\u2069g"),
            "a\\u{2028}b\\u{2029}c\\u{202a}d\\u{202e}e\\u{2066}f\\u{2069}g");
  EXPECT_EQ(escaped_controls("\u2027\u202F\u2065"), "\u2027\u202F\u2065");
  EXPECT_EQ(quoted_text("evil\u202Eexe.txt"), "\"evil\\u{202e}exe.txt\"");
}

TEST(Quoted, EscapesEveryFormatCharacter) {
  // Marks, joiners, invisible operators and the byte order mark: nothing to see, yet they change
  // what a viewer shows or how text compares. Letters, marks and spaces beside them stay.
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"\u200E", "\\u{200e}"},      {"\u200F", "\\u{200f}"},      {"\u061C", "\\u{61c}"},
      {"\u200B", "\\u{200b}"},      {"\u200C", "\\u{200c}"},      {"\u200D", "\\u{200d}"},
      {"\uFEFF", "\\u{feff}"},      {"\u2060", "\\u{2060}"},      {"\u2064", "\\u{2064}"},
      {"\u206A", "\\u{206a}"},      {"\u00AD", "\\u{ad}"},        {"\u180E", "\\u{180e}"},
      {"\U000E0001", "\\u{e0001}"}, {"\U0001D173", "\\u{1d173}"}, {"\u00A0", "\u00A0"},
      {"\u0301", "\u0301"},         {"\u034F", "\u034F"},         {"\U0001F600", "\U0001F600"},
  };
  for (const auto& c : cases) {
    // Each case sits between "a" and "b", so the letters beside the character must also come
    // through unchanged.
    EXPECT_EQ(escaped_controls(std::string("a") + c.text + "b"), std::string("a") + c.escaped + "b")
        << c.escaped;
  }
  // Bytes that are not UTF-8 stay as they are, and so does what follows them.
  EXPECT_EQ(escaped_controls("\xFF\xE2\x80\u200B"), "\xFF\xE2\x80\\u{200b}");
}

}  // namespace
}  // namespace tovrin::protocol
