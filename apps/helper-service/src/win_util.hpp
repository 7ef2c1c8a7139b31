#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "tovrin/base/unicode.hpp"

namespace tovrin::service {

inline std::wstring to_wide(std::string_view utf8) {
  auto u16 = base::utf8_to_utf16(utf8);
  return std::wstring(u16.begin(), u16.end());
}

inline std::string from_wide(std::wstring_view wide) {
  return base::utf16_to_utf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

// The system's message for an error code, trailing white space removed, then " (os error N)".
std::string system_error_text(DWORD code);

// The full path of the running executable, or empty when the system cannot tell.
std::wstring own_executable_path();

// Closes a kernel handle at the end of its scope.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (valid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace tovrin::service
