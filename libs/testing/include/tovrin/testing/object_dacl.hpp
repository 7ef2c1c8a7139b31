#pragma once

// For Windows tests: the access list a kernel object actually carries, as read back from it.

#include <windows.h>

#include <aclapi.h>

#include <expected>
#include <memory>

namespace tovrin::test_support {

// The object's DACL and the descriptor that holds it, freed with it.
struct ObjectDacl {
  PACL dacl = nullptr;
  std::unique_ptr<void, decltype(&LocalFree)> descriptor{nullptr, &LocalFree};
};

// The DACL of an object opened with READ_CONTROL, or GetSecurityInfo's error.
inline std::expected<ObjectDacl, DWORD> read_object_dacl(HANDLE object) {
  ObjectDacl out;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD status = GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, &out.dacl, nullptr, &descriptor);
  out.descriptor.reset(descriptor);
  if (status != ERROR_SUCCESS) return std::unexpected(status);
  return out;
}

}  // namespace tovrin::test_support
