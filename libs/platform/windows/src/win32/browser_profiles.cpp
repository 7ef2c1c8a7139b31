// browser_profiles: Chrome's and Edge's profile files, read through the Win32 file system.
#include "../portable/browser_files.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "win32_file_system.hpp"

namespace tovrin::platform_windows {

core::PlatformResult<std::vector<core::BrowserProfile>> WindowsPlatform::browser_profiles() const {
  TOVRIN_TRY(base, local_app_data_dir());
  return read_browser_profiles(Win32FileSystem(), *base);
}

}  // namespace tovrin::platform_windows
