#pragma once

// Security descriptors written in SDDL, owned: the system's copy is freed with the object.
#include <windows.h>

#include <expected>
#include <memory>
#include <string_view>

namespace tovrin::win {

class SecurityDescriptor {
 public:
  // The descriptor the SDDL text describes; the error is the system's error code.
  [[nodiscard]] static std::expected<SecurityDescriptor, DWORD> from_sddl(const wchar_t* sddl);

  // In self-relative form, as the system made it.
  PSECURITY_DESCRIPTOR get() const { return descriptor_.get(); }
  // For a Create* call: this descriptor, handles not inherited.
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  struct Free {
    void operator()(void* descriptor) const { LocalFree(descriptor); }
  };
  explicit SecurityDescriptor(PSECURITY_DESCRIPTOR descriptor);

  std::unique_ptr<void, Free> descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace tovrin::win
