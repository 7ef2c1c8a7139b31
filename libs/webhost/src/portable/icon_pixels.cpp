/*
 * Turns icon bitmaps into RGBA pixels. any_alpha decides whether icon_from_bitmaps keeps the
 * colour bitmap's own alpha or builds alpha from the mask.
 */
#include "icon_pixels.hpp"

#include <algorithm>
#include <utility>

namespace tovrin::webhost::detail {

bool any_alpha(std::span<const std::uint8_t> bgra) {
  for (std::size_t i = 3; i < bgra.size(); i += 4) {
    if (bgra[i] != 0) return true;
  }
  return false;
}

std::expected<Icon, std::string> icon_from_bitmaps(int width, int height,
                                                   std::vector<std::uint8_t> bgra,
                                                   std::span<const std::uint8_t> mask) {
  if (width <= 0 || height <= 0) return std::unexpected(std::string("empty icon"));
  // Example: a 16 x 16 icon needs 1024 bytes in the colour bitmap, and in the mask too when there
  // is no alpha.
  const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (bgra.size() != bytes) return std::unexpected(std::string("icon colour bitmap of wrong size"));
  if (!any_alpha(bgra)) {
    if (mask.size() != bytes) return std::unexpected(std::string("icon mask of wrong size"));
    for (std::size_t i = 0; i < bytes; i += 4) {
      // Only the mask's blue, green and red bytes count; its fourth byte is ignored.
      const bool drawn = mask[i] == 0 && mask[i + 1] == 0 && mask[i + 2] == 0;
      bgra[i + 3] = drawn ? 255 : 0;
    }
  }
  // Swaps bytes 0 and 2 of each pixel, which turns BGRA into RGBA.
  for (std::size_t i = 0; i < bytes; i += 4) std::swap(bgra[i], bgra[i + 2]);
  return Icon{width, height, std::move(bgra)};
}

}  // namespace tovrin::webhost::detail
