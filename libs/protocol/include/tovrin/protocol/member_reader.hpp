#pragma once

// Reading the members of JSON objects as JsonReader gives them (text order, repeats kept): the
// pipe's requests and replies and what PowerShell writes for the service and for the app are read
// through here, so a repeated, unknown or missing field is named alike on both ends of the pipe.
// Given the text the values were read from, each fault also says where it is (" at line {} column
// {}"): a member's at the end of its value, a missing field's at the end of its object.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin/protocol/json_reader.hpp"

namespace tovrin::protocol {

// One field a record has: its key, and whether it must be given.
struct Field {
  std::string_view key;
  bool required = true;
};

// Value readers: `out` set from the value, or "invalid type: {value}, expected {what}" where the
// value is not of its kind (a string, a boolean, a sequence of strings, a whole number: "i64").
// A whole number past 64 signed bits is "invalid value: {value}, expected i64".
[[nodiscard]] std::expected<void, std::string> read_into(const JsonValue& value, std::string& out);
[[nodiscard]] std::expected<void, std::string> read_into(const JsonValue& value, bool& out);
[[nodiscard]] std::expected<void, std::string> read_into(const JsonValue& value, std::int64_t& out);
[[nodiscard]] std::expected<void, std::string> read_into(const JsonValue& value,
                                                         std::vector<std::string>& out);

// A value that may be null, as PowerShell writes what it does not know: null empties `out`, any
// other value is read as a T.
template <class T>
[[nodiscard]] std::expected<void, std::string> read_into(const JsonValue& value,
                                                         std::optional<T>& out) {
  if (value.type == JsonValue::Type::null) {
    out.reset();
    return {};
  }
  T read{};
  if (auto ok = read_into(value, read); !ok) return ok;
  out = std::move(read);
  return {};
}

class MemberReader {
 public:
  // What an object member with a key no field has is: a fault, or passed over.
  enum class Unknown { refuse, skip };

  // Faults without a place (the pipe's own requests and replies name none).
  MemberReader() = default;
  // Faults placed in `text`, the document the values were read from.
  explicit MemberReader(std::string_view text) : text_(text) {}

  // `message` placed at `where` (an index into the text), or as it is without a text.
  std::string place(std::string_view message, std::size_t where) const;

  // "invalid type: ..., expected {expected}" at the value's end unless it is a `type`.
  [[nodiscard]] std::expected<void, std::string> expect(const JsonValue& value,
                                                        JsonValue::Type type,
                                                        std::string_view expected) const;

  // "duplicate field `k`" at the second of two members with one key, known or not.
  [[nodiscard]] std::expected<void, std::string> refuse_repeats(
      std::span<const JsonMember> members) const;

  // Reads `members` (of an object ending at `end`) in text order: a repeated key is refused, an
  // unknown one refused or skipped, and `read(key, value)` reads the value of the field of that
  // key (one of `fields`), answering std::expected<void, std::string>; its fault is placed at the
  // value's end. After the last member, the first required field not given is "missing field `k`".
  // Fields are told apart by their keys alone, so the order of `fields` decides nothing but the
  // order missing fields are looked for in.
  template <class Read>
  [[nodiscard]] std::expected<void, std::string> read(std::span<const JsonMember> members,
                                                      std::size_t end,
                                                      std::span<const Field> fields,
                                                      Unknown unknown, Read&& each) const {
    Seen seen(fields.size());
    for (const auto& [key, value] : members) {
      auto index = classify(seen, key, value, fields, unknown);
      if (!index) return std::unexpected(std::move(index).error());
      if (!*index) continue;
      if (auto ok = each(fields[**index].key, value); !ok) {
        return std::unexpected(place(ok.error(), value.end));
      }
    }
    return first_missing(seen, end, fields);
  }

  // The same over an object value; anything else is "invalid type: ..., expected {expected}".
  template <class Read>
  [[nodiscard]] std::expected<void, std::string> read_object(const JsonValue& value,
                                                             std::string_view expected,
                                                             std::span<const Field> fields,
                                                             Unknown unknown, Read&& each) const {
    if (auto ok = expect(value, JsonValue::Type::object, expected); !ok) return ok;
    return read(value.object, value.end, fields, unknown, std::forward<Read>(each));
  }

 private:
  // The keys met so far and which fields were given.
  struct Seen {
    explicit Seen(std::size_t fields) : given(fields, false) {}
    std::set<std::string_view> keys;
    std::vector<bool> given;
  };

  // The index of the member's field; nothing for an unknown key that is skipped.
  [[nodiscard]] std::expected<std::optional<std::size_t>, std::string> classify(
      Seen& seen, std::string_view key, const JsonValue& value, std::span<const Field> fields,
      Unknown unknown) const;
  [[nodiscard]] std::expected<void, std::string> first_missing(const Seen& seen, std::size_t end,
                                                               std::span<const Field> fields) const;

  std::optional<std::string_view> text_;
};

}  // namespace tovrin::protocol
