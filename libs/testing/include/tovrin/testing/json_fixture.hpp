#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "tovrin/base/json.hpp"

namespace tovrin::test_support {

// JSON written as text in a test, read the way documents and arguments reach the code (duplicate
// keys refused). A broken fixture fails the test and reads as null.
inline base::Json from_text(std::string_view text) {
  auto value = base::parse_json_strict(text);
  if (!value) ADD_FAILURE() << "bad fixture " << text << ": " << value.error().text;
  return value.value_or(base::Json());
}

}  // namespace tovrin::test_support
