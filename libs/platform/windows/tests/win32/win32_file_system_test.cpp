// Paths as the Win32 file system is given them.
#include <gtest/gtest.h>

#include "win32_file_system.hpp"

namespace tovrin::platform_windows {
namespace {

TEST(FileSystemOnWindows, ExtendedPathsForFullPaths) {
  EXPECT_EQ(extended_path("C:/Users/bob"), L"\\\\?\\C:\\Users\\bob");
  EXPECT_EQ(extended_path("\\\\server\\share\\x"), L"\\\\?\\UNC\\server\\share\\x");
  EXPECT_EQ(extended_path("\\\\?\\D:\\x"), L"\\\\?\\D:\\x");
}

}  // namespace
}  // namespace tovrin::platform_windows
