#pragma once

// Field tables: each record of the description lists its fields once, and that one list drives
// the reader, the refusal of unknown keys and the writer. A field knows its key, how to read it
// into the record (and what an absent field gives) and how to write it back.

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::simulated::detail {

template <class R>
struct Field {
  std::string_view key;
  std::function<base::FieldResult<void>(const base::FieldReader& in, R& record)> read;
  std::function<base::OrderedJson(const R& record)> write;
};

template <class R>
using Fields = std::vector<Field<R>>;

// How one kind of value is read and written; specialised for each value type a field holds.
template <class T>
struct Codec;

// A reader over `value` at `path`, refusing keys that are not among the fields'.
template <class R>
[[nodiscard]] base::FieldResult<base::FieldReader> open_record(const base::Json& value,
                                                               std::string path,
                                                               std::string_view what,
                                                               const Fields<R>& fields) {
  std::vector<std::string_view> keys;
  keys.reserve(fields.size());
  for (const auto& field : fields) keys.push_back(field.key);
  TOVRIN_TRY(reader, base::FieldReader::open_at(value, std::move(path), what));
  TOVRIN_TRY_VOID(reader->refuse_unknown(keys));
  return std::move(*reader);
}

// Reads every field, in table order, into `record`.
template <class R>
[[nodiscard]] base::FieldResult<void> read_fields(const base::FieldReader& in,
                                                  const Fields<R>& fields, R& record) {
  for (const auto& field : fields) TOVRIN_TRY_VOID(field.read(in, record));
  return {};
}

// Every field, in table order.
template <class R>
base::OrderedJson write_fields(const R& record, const Fields<R>& fields) {
  base::OrderedJson out = base::OrderedJson::object();
  for (const auto& field : fields) out[std::string(field.key)] = field.write(record);
  return out;
}

// Calls `each(item, path)` for every item of the optional list `key`.
template <class Each>
[[nodiscard]] base::FieldResult<void> each_item(const base::FieldReader& in, std::string_view key,
                                                Each&& each) {
  TOVRIN_TRY(items, in.optional(key, base::read_array));
  if (!*items) return {};
  for (std::size_t i = 0; i < (**items)->size(); ++i) {
    TOVRIN_TRY_VOID(each((***items)[i], fmt::format("{}[{}]", in.path_of(key), i)));
  }
  return {};
}

// --- Fields of a value --------------------------------------------------------------------

// Must be given.
template <class R, class T>
Field<R> required(std::string_view key, T R::* member) {
  return {key,
          [key, member](const base::FieldReader& in, R& record) -> base::FieldResult<void> {
            TOVRIN_TRY(value, in.required(key, Codec<T>::read));
            record.*member = std::move(*value);
            return {};
          },
          [member](const R& record) { return Codec<T>::write(record.*member); }};
}

// Absent gives `fallback`. (A value type that takes null reads null as its own value.)
template <class R, class T>
Field<R> optional(std::string_view key, T R::* member, T fallback) {
  return {
      key,
      [key, member, fallback](const base::FieldReader& in, R& record) -> base::FieldResult<void> {
        TOVRIN_TRY(value, in.optional(key, Codec<T>::read));
        record.*member = value->has_value() ? std::move(**value) : fallback;
        return {};
      },
      [member](const R& record) { return Codec<T>::write(record.*member); }};
}

// A list of values; absent keeps the record's list.
template <class R, class T>
Field<R> list(std::string_view key, std::vector<T> R::* member) {
  return {
      key,
      [key, member](const base::FieldReader& in, R& record) -> base::FieldResult<void> {
        if (!in.find(key)) return {};
        std::vector<T> out;
        TOVRIN_TRY_VOID(each_item(in, key, [&](const base::Json& item, const std::string& path) {
          auto value = Codec<T>::read(item);
          if (!value) return base::FieldResult<void>(std::unexpect, path + ": " + value.error());
          out.push_back(std::move(*value));
          return base::FieldResult<void>();
        }));
        record.*member = std::move(out);
        return {};
      },
      [member](const R& record) {
        auto out = base::OrderedJson::array();
        for (const auto& value : record.*member) out.push_back(Codec<T>::write(value));
        return out;
      }};
}

// --- Fields that are records --------------------------------------------------------------

// A check of one item of a list of records against the items read before it.
template <class S>
using ItemCheck = std::function<base::FieldResult<void>(
    const base::FieldReader& item, const S& record, const std::vector<S>& earlier)>;

// A list of records, each read from a fresh S; absent keeps the record's list.
template <class R, class S>
Field<R> records(std::string_view key, std::vector<S> R::* member, std::string_view what,
                 Fields<S> fields, ItemCheck<S> check = {}) {
  return {key,
          [key, member, what, fields, check](const base::FieldReader& in,
                                             R& record) -> base::FieldResult<void> {
            auto& out = record.*member;
            return each_item(
                in, key, [&](const base::Json& item, std::string path) -> base::FieldResult<void> {
                  TOVRIN_TRY(reader, open_record(item, std::move(path), what, fields));
                  S value{};
                  TOVRIN_TRY_VOID(read_fields(*reader, fields, value));
                  if (check) TOVRIN_TRY_VOID(check(*reader, value, out));
                  out.push_back(std::move(value));
                  return {};
                });
          },
          [member, fields](const R& record) {
            auto out = base::OrderedJson::array();
            for (const auto& value : record.*member) out.push_back(write_fields(value, fields));
            return out;
          }};
}

// An object whose fields are read into `record.*member` where it stands; absent keeps it.
template <class R, class S>
Field<R> nested(std::string_view key, S R::* member, std::string_view what, Fields<S> fields) {
  return {key,
          [key, member, what, fields](const base::FieldReader& in,
                                      R& record) -> base::FieldResult<void> {
            const base::Json* value = in.find(key);
            if (!value) return {};
            TOVRIN_TRY(reader, open_record(*value, in.path_of(key), what, fields));
            return read_fields(*reader, fields, record.*member);
          },
          [member, fields](const R& record) { return write_fields(record.*member, fields); }};
}

// An object or null: absent and null give nothing.
template <class R, class S>
Field<R> nullable_nested(std::string_view key, std::optional<S> R::* member, std::string_view what,
                         Fields<S> fields) {
  return {key,
          [key, member, what, fields](const base::FieldReader& in,
                                      R& record) -> base::FieldResult<void> {
            const base::Json* value = in.find(key);
            if (!value || value->is_null()) {
              record.*member = std::nullopt;
              return {};
            }
            TOVRIN_TRY(reader, open_record(*value, in.path_of(key), what, fields));
            S out{};
            TOVRIN_TRY_VOID(read_fields(*reader, fields, out));
            record.*member = std::move(out);
            return {};
          },
          [member, fields](const R& record) {
            const auto& value = record.*member;
            return value ? write_fields(*value, fields) : base::OrderedJson(nullptr);
          }};
}

// An object whose fields belong to the record itself; absent keeps them.
template <class R>
Field<R> group(std::string_view key, std::string_view what, Fields<R> fields) {
  return {key,
          [key, what, fields](const base::FieldReader& in, R& record) -> base::FieldResult<void> {
            const base::Json* value = in.find(key);
            if (!value) return {};
            TOVRIN_TRY(reader, open_record(*value, in.path_of(key), what, fields));
            return read_fields(*reader, fields, record);
          },
          [fields](const R& record) { return write_fields(record, fields); }};
}

}  // namespace tovrin::simulated::detail
