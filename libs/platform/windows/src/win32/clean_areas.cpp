// area_size and clean_area: the old files of the cleaning areas, through the Win32 file system.
#include <windows.h>

#include "../portable/clean_walk.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/system_time.hpp"
#include "tovrin/win/text.hpp"
#include "win32_file_system.hpp"

namespace tovrin::platform_windows {

using win::environment_variable;
using win::from_wide_wtf8;

// Read as WTF-8 so a path that is not valid UTF-16 still names the same folder; a missing variable
// is still passed on, and check_local_app_data decides the outcome.
core::PlatformResult<std::string> local_app_data_dir() {
  auto value = environment_variable(L"LOCALAPPDATA");
  if (!value) return check_local_app_data(std::nullopt);
  return check_local_app_data(from_wide_wtf8(*value));
}

// The base folder is resolved first and its error returned as is; the clock is read once and
// handed to the walk, which measures the area against that time.
core::PlatformResult<core::AreaSize> WindowsPlatform::area_size(core::CleanArea area) const {
  TOVRIN_TRY(base, local_app_data_dir());
  return measure_area(Win32FileSystem(), *base, area, win::system_filetime_now());
}

core::PlatformResult<core::AreaSize> WindowsPlatform::clean_area(core::CleanArea area) const {
  TOVRIN_TRY(base, local_app_data_dir());
  return clean_area_files(Win32FileSystem(), *base, area, win::system_filetime_now());
}

}  // namespace tovrin::platform_windows
