#pragma once

// Working with results (std::expected): passing a failure on to the caller in one line, and
// dropping one on purpose where nothing can be done about it.

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// Declares `var` as the result of the expression and, when it failed, returns its error from the
// enclosing function; `var` then holds a value. Two statements: write it as one of its own.
//   TOVRIN_TRY(entries, platform.startup_entries());   // entries is the PlatformResult
#define TOVRIN_TRY(var, ...) \
  auto var = (__VA_ARGS__);  \
  if (!var) return std::unexpected(std::move(var).error())

// As TOVRIN_TRY, the error wrapped for the outer layer first: `wrap(error)` is a function or a
// type (ActionError::platform, PlatformError::os, OuterError).
#define TOVRIN_TRY_WRAP(var, wrap, ...) \
  auto var = (__VA_ARGS__);             \
  if (!var) return std::unexpected(wrap(std::move(var).error()))

// Returns the error of the expression's result from the enclosing function; its value, if any,
// is not needed.
#define TOVRIN_TRY_VOID(...)                                          \
  do {                                                                \
    if (auto tovrin_try_result_ = (__VA_ARGS__); !tovrin_try_result_) \
      return std::unexpected(std::move(tovrin_try_result_).error());  \
  } while (false)

#define TOVRIN_TRY_VOID_WRAP(wrap, ...)                                    \
  do {                                                                     \
    if (auto tovrin_try_result_ = (__VA_ARGS__); !tovrin_try_result_)      \
      return std::unexpected(wrap(std::move(tovrin_try_result_).error())); \
  } while (false)

namespace tovrin::base {

namespace detail {

// Writes "ignored error (<why>): <error>" to standard error.
void report_ignored_error(std::string_view why, std::string_view error);

template <class E>
std::string error_text(const E& error) {
  if constexpr (std::is_convertible_v<const E&, std::string_view>) {
    return std::string(std::string_view(error));
  } else if constexpr (requires { error.display(); }) {
    return error.display();
  } else if constexpr (requires { error.message(); }) {
    return error.message();
  } else if constexpr (requires { error.text; }) {
    return error.text;
  } else if constexpr (requires { error.message; }) {
    return error.message;
  } else {
    return "(no text)";
  }
}

}  // namespace detail

// Drops a result whose failure the caller deliberately does not act on; `why` says why (a best
// effort, a clean-up after an earlier failure, ...). Builds without NDEBUG (the linux-asan preset
// that make test runs) report a dropped error on standard error; release builds stay silent.
template <class T, class E>
void ignore_error(const std::expected<T, E>& result, std::string_view why) {
#ifndef NDEBUG
  if (!result) detail::report_ignored_error(why, detail::error_text(result.error()));
#else
  (void)result;
  (void)why;
#endif
}

}  // namespace tovrin::base
