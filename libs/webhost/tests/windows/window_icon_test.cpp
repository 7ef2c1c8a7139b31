// The Windows side under Wine: the icon reader on this program's own icons (test_icons.rc).

#include <gtest/gtest.h>

#include <windows.h>

#include <tovrin/webhost/windows.hpp>

#include "windows/window_icon.hpp"

namespace tovrin::webhost {
namespace {

// GetSystemMetrics answers 0 when it fails, so the expected icon size falls back to 32 pixels in
// that case.
int large_icon_size() {
  const int size = GetSystemMetrics(SM_CXICON);
  return size > 0 ? size : 32;
}

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}
// Pixels are stored row by row with four bytes each, at (y * width + x) * 4; at x = 1, y = 2 in a
// 32-pixel icon that is byte 260. The index is widened to size_t before it is multiplied.
Rgba pixel(const Icon& icon, int x, int y) {
  const auto* p = &icon.rgba[(static_cast<std::size_t>(y) * icon.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(WindowIcon, TheProgramsOwnIconAtTheLargeIconSizeAsRgba) {
  // alpha.ico: red and opaque above, blue at alpha 128 below.
  auto icon = default_window_icon();
  ASSERT_TRUE(icon) << icon.error();
  const int size = large_icon_size();
  EXPECT_EQ(icon->width, size);
  EXPECT_EQ(icon->height, size);
  // An ASSERT here, because the pixel reads below rely on the buffer holding every pixel of the
  // icon.
  ASSERT_EQ(icon->rgba.size(), static_cast<std::size_t>(size) * size * 4);
  EXPECT_EQ(pixel(*icon, 0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*icon, size - 1, size - 1), (Rgba{0, 0, 255, 128}));
}

TEST(WindowIcon, AnIconWithoutAlphaTakesItFromTheMask) {
  // opaque.ico: 24-bit green; its mask lets the eight left columns through.
  auto icon = detail::load_window_icon(GetModuleHandleW(nullptr), 2);
  ASSERT_TRUE(icon) << icon.error();
  ASSERT_EQ(icon->width, 32) << "the test's expectations are for 32-pixel icons";
  for (int y : {0, 31}) {
    EXPECT_EQ(pixel(*icon, 0, y).a, 0);
    EXPECT_EQ(pixel(*icon, 7, y).a, 0);
    EXPECT_EQ(pixel(*icon, 8, y), (Rgba{0, 160, 0, 255}));
    EXPECT_EQ(pixel(*icon, 31, y), (Rgba{0, 160, 0, 255}));
  }
}

// Resource 3 is the monochrome icon, refused with a fixed message; id 99 names no resource, and
// its message starts with the id, followed by the system's reason.
TEST(WindowIcon, MonochromeAndMissingIconsAreRefused) {
  auto mono = detail::load_window_icon(GetModuleHandleW(nullptr), 3);
  ASSERT_FALSE(mono);
  EXPECT_EQ(mono.error(), "monochrome icons are not supported");
  auto missing = detail::load_window_icon(GetModuleHandleW(nullptr), 99);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("cannot load icon resource 99: ")) << missing.error();
}

}  // namespace
}  // namespace tovrin::webhost
