#include "tovrin/win/security.hpp"

#include <sddl.h>

namespace tovrin::win {

// The attributes point at the same descriptor and mark handles as not inheritable, so attributes()
// can be passed directly to object-creation calls.
SecurityDescriptor::SecurityDescriptor(PSECURITY_DESCRIPTOR descriptor)
    : descriptor_(descriptor), attributes_{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE} {}

// Parses SDDL text into a descriptor; on malformed text it returns the Win32 error code and builds
// no object.
std::expected<SecurityDescriptor, DWORD> SecurityDescriptor::from_sddl(const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return std::unexpected(GetLastError());
  }
  return SecurityDescriptor(descriptor);
}

}  // namespace tovrin::win
