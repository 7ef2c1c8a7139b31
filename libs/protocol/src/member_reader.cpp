/*
 * Turns parsed JSON values into C++ strings, booleans, signed 64-bit integers and string lists,
 * and gives MemberReader its checks for an object's members against a table of expected fields. A
 * type mismatch comes back as error text rather than an exception. classify looks up each key's
 * index in the table, refuses refused-unknown and repeated keys, and marks the field as given in a
 * Seen record. first_missing later reads that record to report a required field that never came.
 * With source text attached, every error gets a line and column from the end offset of the value
 * at fault.
 */
#include "tovrin/protocol/member_reader.hpp"

#include <limits>

#include "tovrin/base/field_reader.hpp"

namespace tovrin::protocol {
namespace {

// "`a` or `b`", ...: what an unknown key could have been; empty without fields.
std::string field_names(std::span<const Field> fields) {
  if (fields.empty()) return {};
  std::vector<std::string_view> keys;
  keys.reserve(fields.size());
  for (const auto& field : fields) keys.push_back(field.key);
  return base::expected_names(keys);
}

// Whether `key` was met before; notes it when not.
bool repeated(std::set<std::string_view>& keys, std::string_view key) {
  // insert reports false in second when the key is already there, so the first call with a key
  // records it and answers false, and any later call answers true; the set holds views, so the key
  // text must outlive it.
  return !keys.insert(key).second;
}

}  // namespace

std::expected<void, std::string> read_into(const JsonValue& value, std::string& out) {
  if (value.type != JsonValue::Type::string) {
    return std::unexpected(invalid_type(value, "a string"));
  }
  out = value.string;
  return {};
}

std::expected<void, std::string> read_into(const JsonValue& value, bool& out) {
  if (value.type != JsonValue::Type::boolean) {
    return std::unexpected(invalid_type(value, "a boolean"));
  }
  out = value.boolean;
  return {};
}

// Accepts both the signed and the unsigned integer forms; an unsigned value above the int64
// maximum, e.g. 9223372036854775808, is refused as an invalid value rather than an invalid type.
std::expected<void, std::string> read_into(const JsonValue& value, std::int64_t& out) {
  constexpr std::string_view kExpected = "i64";
  if (value.type == JsonValue::Type::integer) {
    out = value.integer;
    return {};
  }
  if (value.type != JsonValue::Type::unsigned_integer) {
    return std::unexpected(invalid_type(value, kExpected));
  }
  if (value.unsigned_integer >
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(base::invalid_value_text(describe_json_value(value), kExpected));
  }
  out = static_cast<std::int64_t>(value.unsigned_integer);
  return {};
}

std::expected<void, std::string> read_into(const JsonValue& value, std::vector<std::string>& out) {
  if (value.type != JsonValue::Type::array) {
    return std::unexpected(invalid_type(value, "a sequence"));
  }
  // Elements go into a fresh vector that replaces out only once all of them are read, so a bad
  // element leaves out as it was; that element's error is returned as it is, without its index.
  std::vector<std::string> items(value.array.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (auto read = read_into(value.array[i], items[i]); !read) return read;
  }
  out = std::move(items);
  return {};
}

std::string MemberReader::place(std::string_view message, std::size_t where) const {
  // Without source text the message stays bare; otherwise where, a value's end offset, is turned
  // into a line and column.
  if (!text_) return std::string(message);
  return with_position(message, *text_, where);
}

std::expected<void, std::string> MemberReader::expect(const JsonValue& value, JsonValue::Type type,
                                                      std::string_view expected) const {
  if (value.type != type) return std::unexpected(place(invalid_type(value, expected), value.end));
  return {};
}

std::expected<void, std::string> MemberReader::refuse_repeats(
    std::span<const JsonMember> members) const {
  std::set<std::string_view> keys;
  for (const auto& [key, value] : members) {
    // The error is placed at the end of the value of the second occurrence, not the first.
    if (repeated(keys, key)) return std::unexpected(place(base::duplicate_field(key), value.end));
  }
  return {};
}

std::expected<std::optional<std::size_t>, std::string> MemberReader::classify(
    Seen& seen, std::string_view key, const JsonValue& value, std::span<const Field> fields,
    Unknown unknown) const {
  auto field =
      std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.key == key; });
  // An unknown key that is refused is refused at its first occurrence.
  if (field == fields.end() && unknown == Unknown::refuse) {
    return std::unexpected(place(base::unknown_field(key, field_names(fields)), value.end));
  }
  // Allowed unknown keys are recorded in seen.keys too, so a repeated unknown key is refused even
  // when it would otherwise be skipped.
  if (repeated(seen.keys, key)) {
    return std::unexpected(place(base::duplicate_field(key), value.end));
  }
  // nullopt tells the caller the key is unknown but allowed, so its value is skipped.
  if (field == fields.end()) return std::nullopt;
  auto index = static_cast<std::size_t>(field - fields.begin());
  // seen.given is indexed by table position, so it needs at least fields.size() entries.
  seen.given[index] = true;
  return index;
}

std::expected<void, std::string> MemberReader::first_missing(const Seen& seen, std::size_t end,
                                                             std::span<const Field> fields) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Fields are checked in table order, so when several are missing the earliest in the table is
    // named, placed at the object's end offset.
    if (fields[i].required && !seen.given[i]) {
      return std::unexpected(place(base::missing_field(fields[i].key), end));
    }
  }
  return {};
}

}  // namespace tovrin::protocol
