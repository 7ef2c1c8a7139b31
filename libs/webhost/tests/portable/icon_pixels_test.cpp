// The pixel steps of the window icon: alpha kept or taken from the mask, BGRA to RGBA.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "portable/icon_pixels.hpp"

namespace tovrin::webhost::detail {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(WindowIcon, PixelsWithAlphaKeepItAndComeOutRgba) {
  // 2 x 1: opaque blue-ish and half-transparent red, as BGRA; the mask says the opposite and
  // is not looked at.
  const Bytes bgra = {200, 10, 20, 255, 0, 0, 250, 128};
  const Bytes mask = {255, 255, 255, 0, 0, 0, 0, 0};
  auto icon = icon_from_bitmaps(2, 1, bgra, mask);
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_EQ(icon->width, 2);
  EXPECT_EQ(icon->height, 1);
  EXPECT_EQ(icon->rgba, (Bytes{20, 10, 200, 255, 250, 0, 0, 128}));
  // With alpha present the mask may be missing altogether.
  EXPECT_TRUE(icon_from_bitmaps(2, 1, bgra, {}));
}

TEST(WindowIcon, WithoutAnyAlphaTheMaskDecides) {
  // 2 x 2, no alpha anywhere: black mask pixels are drawn, white ones transparent. A single
  // non-zero alpha byte anywhere turns the rule off for the whole icon.
  const Bytes bgra = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  const Bytes mask = {0, 0, 0, 0, 255, 255, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0};
  auto icon = icon_from_bitmaps(2, 2, bgra, mask);
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_EQ(icon->rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 255}));

  Bytes one_alpha = bgra;
  one_alpha[15] = 1;
  auto kept = icon_from_bitmaps(2, 2, one_alpha, mask);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->rgba, (Bytes{3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 1}));
}

TEST(WindowIcon, BitmapsOfTheWrongSizeAreRefused) {
  const Bytes four(16, 0);
  EXPECT_FALSE(icon_from_bitmaps(2, 2, Bytes(12, 255), four));  // colour too short
  EXPECT_FALSE(icon_from_bitmaps(2, 2, four, Bytes(8, 0)));     // no alpha, mask too short
  EXPECT_FALSE(icon_from_bitmaps(0, 0, {}, {}));
}

}  // namespace
}  // namespace tovrin::webhost::detail
