/*
 * Parses JSON through a SAX handler that builds the value itself, so nesting depth, and duplicate
 * keys when asked, are refused while parsing. The handler keeps a stack of pointers to the
 * containers still open and attaches each value to the top one, under the last key seen. A thrown
 * exception, a handler refusal and a syntax error all become a JsonError text. The file also names
 * values for fault messages and dumps them as one-line text.
 */
#include "tovrin/base/json.hpp"

#include <fmt/format.h>

#include <vector>

#include "tovrin/base/field_reader.hpp"

namespace tovrin::base {
namespace {

// Builds the DOM like nlohmann's own parser (whose parsing loop keeps its own stack), but refuses
// nesting past kMaxJsonDepth before building it and, when asked, duplicate keys.
class StrictSax : public nlohmann::json_sax<Json> {
 public:
  explicit StrictSax(DuplicateKeys duplicates) : duplicates_(duplicates) {}

  // This holds the finished value once sax_parse returns true.
  Json root;
  // The first fault text; it is empty when parsing failed without one.
  std::string error;

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override {
    if (too_deep()) return fail("recursion limit exceeded");
    stack_.push_back(open(Json::object()));
    return true;
  }
  // Duplicates are found among the keys already placed in this object. The key waits in key_ until
  // its value arrives, when open or put uses it.
  bool key(string_t& k) override {
    Json& obj = *stack_.back();
    if (duplicates_ == DuplicateKeys::refuse && obj.contains(k)) {
      return fail(duplicate_field(k));
    }
    key_ = std::move(k);
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    if (too_deep()) return fail("recursion limit exceeded");
    stack_.push_back(open(Json::array()));
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  // An earlier text is kept, so the first fault recorded is the one reported.
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    if (error.empty()) error = ex.what();
    return false;
  }

 private:
  DuplicateKeys duplicates_;
  std::vector<Json*> stack_;
  std::string key_;

  // Depth counts the open containers: with N open, the next opening fails, so at most
  // kMaxJsonDepth levels nest.
  bool too_deep() const { return stack_.size() >= static_cast<std::size_t>(kMaxJsonDepth); }

  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }
  // The pointers on the stack stay valid because only the top container grows; a parent gets its
  // next element only after this child is closed and popped.
  Json* open(Json value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // When duplicates are allowed, assigning under a repeated key replaces the earlier value, so
    // the later one wins.
    return &(parent[key_] = std::move(value));
  }
  bool put(Json value) {
    if (stack_.empty()) {
      root = std::move(value);
    } else if (stack_.back()->is_array()) {
      stack_.back()->push_back(std::move(value));
    } else {
      (*stack_.back())[key_] = std::move(value);
    }
    return true;
  }
};

}  // namespace

std::expected<Json, JsonError> parse_json(std::string_view text, DuplicateKeys duplicates) {
  StrictSax sax(duplicates);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const std::exception& ex) {
    return std::unexpected(JsonError{ex.what()});
  }
  // A parse that fails without any text still reports "invalid JSON".
  if (!ok) return std::unexpected(JsonError{sax.error.empty() ? "invalid JSON" : sax.error});
  return std::move(sax.root);
}

std::expected<Json, JsonError> parse_json_strict(std::string_view text) {
  return parse_json(text, DuplicateKeys::refuse);
}

// For example, 5 gives "integer `5`", true gives "boolean `true`", and the text x gives "string
// \"x\"".
std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", to_compact_text(value));
    case Json::value_t::string:
      // Texts read from YAML may hold broken UTF-8; they are named, not refused.
      return fmt::format("string {}", to_compact_text(value));
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return invalid_type_text(describe_json_value(found), expected);
}

// Indent -1 keeps the text on one line, and the replace handler writes U+FFFD for broken UTF-8
// instead of throwing.
std::string to_compact_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
std::string to_compact_text(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace tovrin::base
