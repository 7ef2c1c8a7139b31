#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::protocol {

struct JsonMember;

// A JSON value as read from the wire. Objects keep their members in text order, repeats included,
// so that record readers can refuse a repeated key by its name and report faults in reading order.
struct JsonValue {
  enum class Type { null, boolean, integer, unsigned_integer, floating, string, array, object };
  Type type = Type::null;
  bool boolean = false;
  std::int64_t integer = 0;            // negative whole numbers
  std::uint64_t unsigned_integer = 0;  // non-negative whole numbers
  double floating = 0;                 // fractions, exponents and whole numbers past 64 bits
  std::string string;                  // always valid UTF-8
  std::vector<JsonValue> array;
  std::vector<JsonMember> object;
  std::size_t end =
      0;  // where the value ends in the text it was read from (one past its last byte)
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

// The message followed by " at line {} column {}", naming the byte before `index` of `text`: the
// reader's way of saying where a fault was found. Record readers use it with a value's `end`.
std::string with_position(std::string_view message, std::string_view text, std::size_t index);

// How a value is named in "invalid type: {}, expected {}": string "x", integer `5`,
// floating point `1.5`, boolean `true`, null, sequence, map; the rule of base::describe_json_value
// (a string as JSON writes it).
std::string describe_json_value(const JsonValue& value);
std::string invalid_type(const JsonValue& found, std::string_view expected);

// An object whose variant is named by one tag key ({"op": "ping", ...}).
struct TaggedObject {
  std::size_t variant = 0;         // index into the variant names
  std::vector<JsonMember> fields;  // every member but the tag, in text order
};

// Reads JSON text strictly (RFC 8259, UTF-8 only, at most 128 levels of nesting). Faults found
// while reading carry " at line {} column {}": the line counts from 1, the column is the byte
// column of the offending character (the last byte on the line at the end of the input).
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // One value at the current place.
  [[nodiscard]] std::expected<JsonValue, std::string> value();

  // One object that names its variant under `tag`. The tag must occur exactly once and hold one
  // of `variants`; `expecting` names the whole type in "invalid type" faults ("internally tagged
  // enum Request"). Faults of the tag carry the position where they were found.
  [[nodiscard]] std::expected<TaggedObject, std::string> tagged_object(
      std::string_view tag, std::span<const std::string_view> variants, std::string_view expecting);

  // Only blanks, tabs, carriage returns and line feeds may follow; else "trailing characters".
  [[nodiscard]] std::expected<void, std::string> end();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;

  [[nodiscard]] std::expected<JsonValue, std::string> parse_value(int depth);
  [[nodiscard]] std::expected<JsonValue, std::string> read_value(int depth);
  [[nodiscard]] std::expected<void, std::string> parse_array(JsonValue& out, int depth);
  [[nodiscard]] std::expected<void, std::string> parse_object(JsonValue& out, int depth);
  [[nodiscard]] std::expected<std::string, std::string> parse_string();
  [[nodiscard]] std::expected<JsonValue, std::string> parse_number();
  [[nodiscard]] std::expected<void, std::string> parse_ident(std::string_view rest);
  [[nodiscard]] std::expected<void, std::string> parse_colon();
  [[nodiscard]] std::expected<bool, std::string> next_member(bool first);
  [[nodiscard]] std::expected<void, std::string> hex_escape(std::uint32_t& out);

  void skip_blanks();
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  // A fault after what was consumed (at the end of the input, the last byte read).
  std::string fault(std::string_view message) const;
  // A fault at the next, not yet consumed character.
  std::string fault_ahead(std::string_view message) const;
  std::string positioned(std::string_view message, std::size_t index) const;
};

// A whole document: one value with only white space around it.
[[nodiscard]] std::expected<JsonValue, std::string> read_json(std::string_view text);

}  // namespace tovrin::protocol
