/*
 * A recursive-descent JSON reader that builds JsonValue trees from a text indexed by the byte
 * position pos_. value() reads one value through parse_value, which records where each value ends
 * so later faults can be placed there. end() then refuses anything but blanks, and read_json
 * chains the two. Every fault is placed by line and column through with_position. tagged_object
 * reads one object whose tag member picks a variant, and keeps its other members unread for a
 * later reader.
 */
#include "tovrin/protocol/json_reader.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"

namespace tovrin::protocol {
namespace {

// The outermost array or object is level 1, so 128 nested opening brackets are read and the 129th
// is refused.
constexpr int kMaxDepth = 128;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Arrays and objects are described as empty ones, so their contents never change the text.
std::string describe_json_value(const JsonValue& value) {
  // Named by base's one rule, so a value reads the same whichever tree held it.
  switch (value.type) {
    case JsonValue::Type::null:
      return base::describe_json_value(base::Json(nullptr));
    case JsonValue::Type::boolean:
      return base::describe_json_value(base::Json(value.boolean));
    case JsonValue::Type::integer:
      return base::describe_json_value(base::Json(value.integer));
    case JsonValue::Type::unsigned_integer:
      return base::describe_json_value(base::Json(value.unsigned_integer));
    case JsonValue::Type::floating:
      return base::describe_json_value(base::Json(value.floating));
    case JsonValue::Type::string:
      return base::describe_json_value(base::Json(value.string));
    case JsonValue::Type::array:
      return base::describe_json_value(base::Json::array());
    case JsonValue::Type::object:
      return base::describe_json_value(base::Json::object());
  }
  return "value";
}

std::string invalid_type(const JsonValue& found, std::string_view expected) {
  return base::invalid_type_text(describe_json_value(found), expected);
}

std::string with_position(std::string_view message, std::string_view text, std::size_t index) {
  index = std::min(index, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format("{} at line {} column {}", message, line, index - line_start);
}

std::string JsonReader::positioned(std::string_view message, std::size_t index) const {
  return with_position(message, text_, index);
}

// fault is used once the offending byte has been consumed, and fault_ahead while it is only
// peeked, so both name the column of that same byte.
std::string JsonReader::fault(std::string_view message) const {
  return positioned(message, std::min(pos_, text_.size()));
}

std::string JsonReader::fault_ahead(std::string_view message) const {
  return positioned(message, std::min(pos_ + 1, text_.size()));
}

// Only the four JSON blanks are skipped; any other byte, a form feed for one, is left to be
// refused as the start of a value.
void JsonReader::skip_blanks() {
  while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
}

std::expected<JsonValue, std::string> JsonReader::value() {
  return parse_value(0);
}

std::expected<void, std::string> JsonReader::end() {
  skip_blanks();
  if (!at_end()) return std::unexpected(fault_ahead("trailing characters"));
  return {};
}

// end is the index just past the value, which gives its last byte's column; MemberReader places
// member faults there.
std::expected<JsonValue, std::string> JsonReader::parse_value(int depth) {
  auto out = read_value(depth);
  if (out) out->end = pos_;
  return out;
}

std::expected<JsonValue, std::string> JsonReader::read_value(int depth) {
  skip_blanks();
  if (at_end()) return std::unexpected(fault_ahead("EOF while parsing a value"));
  JsonValue out;
  switch (peek()) {
    // null is the JsonValue as default-constructed. The first letter of each word is consumed
    // here, and parse_ident checks the rest.
    case 'n':
      ++pos_;
      TOVRIN_TRY_VOID(parse_ident("ull"));
      return out;
    case 't':
      ++pos_;
      TOVRIN_TRY_VOID(parse_ident("rue"));
      out.type = JsonValue::Type::boolean;
      out.boolean = true;
      return out;
    case 'f':
      ++pos_;
      TOVRIN_TRY_VOID(parse_ident("alse"));
      out.type = JsonValue::Type::boolean;
      return out;
    case '"': {
      ++pos_;
      TOVRIN_TRY(s, parse_string());
      out.type = JsonValue::Type::string;
      out.string = std::move(*s);
      return out;
    }
    case '[':
    case '{': {
      // The depth check comes before the bracket is consumed, so its fault points at the bracket
      // itself.
      if (depth + 1 > kMaxDepth) return std::unexpected(fault_ahead("recursion limit exceeded"));
      bool array = peek() == '[';
      ++pos_;
      TOVRIN_TRY_VOID(array ? parse_array(out, depth + 1) : parse_object(out, depth + 1));
      return out;
    }
    default:
      if (peek() == '-' || is_digit(peek())) return parse_number();
      return std::unexpected(fault_ahead("expected value"));
  }
}

// Compares the rest of the word one byte at a time, consuming as it goes. A mismatch is placed at
// the wrong byte, as at the x of nulx.
std::expected<void, std::string> JsonReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (at_end()) return std::unexpected(fault("EOF while parsing a value"));
    char c = text_[pos_++];
    if (c != expected) return std::unexpected(fault("expected ident"));
  }
  return {};
}

// Entered just after '['. A comma is required between items, and a comma right before ']' is
// refused, so "[1,]" fails while "[]" reads as an empty array.
std::expected<void, std::string> JsonReader::parse_array(JsonValue& out, int depth) {
  out.type = JsonValue::Type::array;
  bool first = true;
  for (;;) {
    skip_blanks();
    if (at_end()) return std::unexpected(fault_ahead("EOF while parsing a list"));
    if (peek() == ']') {
      ++pos_;
      return {};
    }
    if (!first) {
      if (peek() != ',') return std::unexpected(fault_ahead("expected `,` or `]`"));
      ++pos_;
      skip_blanks();
      if (at_end()) return std::unexpected(fault_ahead("EOF while parsing a value"));
      if (peek() == ']') return std::unexpected(fault_ahead("trailing comma"));
    }
    first = false;
    TOVRIN_TRY(item, parse_value(depth));
    out.array.push_back(std::move(*item));
  }
}

// Moves to the next key of an object: true when a key follows (its opening quote consumed),
// false at the closing brace (consumed).
std::expected<bool, std::string> JsonReader::next_member(bool first) {
  // With first set the comma check is skipped, so "{," fails with "key must be a string".
  skip_blanks();
  if (at_end()) return std::unexpected(fault_ahead("EOF while parsing an object"));
  if (peek() == '}') {
    ++pos_;
    return false;
  }
  if (!first) {
    if (peek() != ',') return std::unexpected(fault_ahead("expected `,` or `}`"));
    ++pos_;
    skip_blanks();
    if (at_end()) return std::unexpected(fault_ahead("EOF while parsing a value"));
    if (peek() == '}') return std::unexpected(fault_ahead("trailing comma"));
  }
  if (peek() != '"') return std::unexpected(fault_ahead("key must be a string"));
  ++pos_;
  return true;
}

std::expected<void, std::string> JsonReader::parse_colon() {
  skip_blanks();
  if (at_end()) return std::unexpected(fault_ahead("EOF while parsing an object"));
  if (peek() != ':') return std::unexpected(fault_ahead("expected `:`"));
  ++pos_;
  return {};
}

// Members are kept in text order, repeated keys included; refusing repeats is left to the member
// readers.
std::expected<void, std::string> JsonReader::parse_object(JsonValue& out, int depth) {
  out.type = JsonValue::Type::object;
  for (bool first = true;; first = false) {
    TOVRIN_TRY(more, next_member(first));
    if (!*more) return {};
    TOVRIN_TRY(key, parse_string());
    TOVRIN_TRY_VOID(parse_colon());
    TOVRIN_TRY(item, parse_value(depth));
    out.object.push_back({std::move(*key), std::move(*item)});
  }
}

// Reads exactly four hex digits of either case into out, most significant first: "00e9" gives
// 0xE9.
std::expected<void, std::string> JsonReader::hex_escape(std::uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) return std::unexpected(fault("EOF while parsing a string"));
    char c = text_[pos_++];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::unexpected(fault("invalid escape"));
    }
    out = out * 16 + digit;
  }
  return {};
}

// After the opening quote; consumes the closing one.
std::expected<std::string, std::string> JsonReader::parse_string() {
  std::string out;
  for (;;) {
    if (at_end()) return std::unexpected(fault("EOF while parsing a string"));
    auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return out;
    }
    // Raw bytes below 0x20 must be escaped in JSON. pos_ moves past the byte first so the fault
    // names its column.
    if (c < 0x20) {
      ++pos_;
      return std::unexpected(
          fault("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    if (c >= 0x80) {
      // Take the whole UTF-8 sequence at once so that a broken one is refused where it starts.
      auto scalar = base::decode_utf8(text_, pos_);
      if (!scalar) {
        ++pos_;
        return std::unexpected(fault("invalid unicode code point"));
      }
      out.append(text_.substr(pos_, scalar->length));
      pos_ += scalar->length;
      continue;
    }
    ++pos_;
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (at_end()) return std::unexpected(fault("EOF while parsing a string"));
    char e = text_[pos_++];
    switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        std::uint32_t cp = 0;
        TOVRIN_TRY_VOID(hex_escape(cp));
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return std::unexpected(fault("lone leading surrogate in hex escape"));
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (at_end()) return std::unexpected(fault("EOF while parsing a string"));
          if (text_[pos_] != '\\') {
            ++pos_;
            return std::unexpected(fault("unexpected end of hex escape"));
          }
          ++pos_;
          if (at_end()) return std::unexpected(fault("EOF while parsing a string"));
          if (text_[pos_] != 'u') {
            ++pos_;
            return std::unexpected(fault("unexpected end of hex escape"));
          }
          ++pos_;
          std::uint32_t low = 0;
          TOVRIN_TRY_VOID(hex_escape(low));
          if (low < 0xDC00 || low > 0xDFFF) {
            return std::unexpected(fault("lone leading surrogate in hex escape"));
          }
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        base::append_utf8(out, cp);
        break;
      }
      default:
        return std::unexpected(fault("invalid escape"));
    }
  }
}

// Follows JSON's number grammar: an optional minus, then either 0 alone or digits not starting
// with 0 ("01" is refused), then an optional fraction and an optional exponent, each needing at
// least one digit. A whole number is read as int64 when negative and as uint64 otherwise.
std::expected<JsonValue, std::string> JsonReader::parse_number() {
  std::size_t start = pos_;
  bool negative = false;
  if (peek() == '-') {
    negative = true;
    ++pos_;
  }
  if (at_end()) return std::unexpected(fault("invalid number"));
  if (peek() == '0') {
    ++pos_;
    if (!at_end() && is_digit(peek())) return std::unexpected(fault_ahead("invalid number"));
  } else if (is_digit(peek())) {
    while (!at_end() && is_digit(peek())) ++pos_;
  } else {
    ++pos_;
    return std::unexpected(fault("invalid number"));
  }
  bool whole = true;
  if (!at_end() && peek() == '.') {
    whole = false;
    ++pos_;
    if (at_end()) return std::unexpected(fault_ahead("EOF while parsing a value"));
    if (!is_digit(peek())) return std::unexpected(fault_ahead("invalid number"));
    while (!at_end() && is_digit(peek())) ++pos_;
  }
  if (!at_end() && (peek() == 'e' || peek() == 'E')) {
    whole = false;
    ++pos_;
    if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
    if (at_end()) return std::unexpected(fault_ahead("EOF while parsing a value"));
    if (!is_digit(peek())) return std::unexpected(fault_ahead("invalid number"));
    while (!at_end() && is_digit(peek())) ++pos_;
  }
  std::string_view digits = text_.substr(start, pos_ - start);
  JsonValue out;
  if (whole) {
    if (negative) {
      std::int64_t v = 0;
      // digits includes the minus sign, which from_chars accepts for a signed type, so "-5" reads
      // directly as -5.
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (ec == std::errc() && p == digits.data() + digits.size()) {
        // "-0" is a whole number too; keep it signed like other negatives only when below zero.
        if (v == 0) {
          out.type = JsonValue::Type::unsigned_integer;
        } else {
          out.type = JsonValue::Type::integer;
          out.integer = v;
        }
        return out;
      }
    } else {
      std::uint64_t v = 0;
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (ec == std::errc() && p == digits.data() + digits.size()) {
        out.type = JsonValue::Type::unsigned_integer;
        out.unsigned_integer = v;
        return out;
      }
    }
  }
  // Fractions, exponents and whole numbers past 64 bits are read as doubles.
  double v = 0;
  // A whole number outside its 64-bit range failed from_chars above and falls through to here, so
  // 18446744073709551616 becomes a floating value.
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Underflow to zero is harmless; overflow is not a number we can hold.
    bool huge = false;
    // A range error counts as underflow only when the exponent carries a minus: "1e400" is
    // refused, while "1e-400" reads as zero with the sign of the input.
    auto e = digits.find_first_of("eE");
    if (e == std::string_view::npos || digits.substr(e + 1).find('-') == std::string_view::npos) {
      huge = true;
    }
    if (huge) return std::unexpected(fault("number out of range"));
    v = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || !std::isfinite(v)) {
    return std::unexpected(fault("number out of range"));
  }
  out.type = JsonValue::Type::floating;
  out.floating = v;
  return out;
}

// Reads one object whose `tag` member must be a string naming one of `variants`. Its index goes
// into variant, and every other member goes into fields in text order. For {"op":"ping","x":1}
// with tag "op" and variants beginning with "ping", variant is 0 and fields holds x.
std::expected<TaggedObject, std::string> JsonReader::tagged_object(
    std::string_view tag, std::span<const std::string_view> variants, std::string_view expecting) {
  skip_blanks();
  if (at_end() || peek() != '{') {
    // Anything else is read whole first, so a syntax fault inside it is reported as such.
    TOVRIN_TRY(other, parse_value(0));
    return std::unexpected(fault(invalid_type(*other, expecting)));
  }
  ++pos_;
  TaggedObject out;
  bool have_tag = false;
  for (bool first = true;; first = false) {
    TOVRIN_TRY(more, next_member(first));
    if (!*more) break;
    TOVRIN_TRY(key, parse_string());
    // A repeated tag is refused as soon as its key is read, before its value is read.
    if (*key == tag && have_tag) return std::unexpected(fault(base::duplicate_field(tag)));
    TOVRIN_TRY_VOID(parse_colon());
    // Member values sit one level inside the object, so nesting is counted from 1, as read_value
    // would count it.
    TOVRIN_TRY(item, parse_value(1));
    if (*key != tag) {
      out.fields.push_back({std::move(*key), std::move(*item)});
      continue;
    }
    have_tag = true;
    if (item->type != JsonValue::Type::string) {
      return std::unexpected(fault(invalid_type(*item, "variant identifier")));
    }
    bool known = false;
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (variants[i] == item->string) {
        out.variant = i;
        known = true;
        break;
      }
    }
    if (!known) {
      return std::unexpected(
          fault(base::unknown_variant(item->string, base::expected_names(variants))));
    }
  }
  // A missing tag is placed just past the closing brace.
  if (!have_tag) return std::unexpected(fault(base::missing_field(tag)));
  return out;
}

// The whole text must be one value, with blanks allowed around it.
std::expected<JsonValue, std::string> read_json(std::string_view text) {
  JsonReader reader(text);
  TOVRIN_TRY(value, reader.value());
  TOVRIN_TRY_VOID(reader.end());
  return value;
}

}  // namespace tovrin::protocol
