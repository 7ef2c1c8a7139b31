#pragma once

// The pixel steps of reading a window icon, apart from the Win32 calls that fetch the bitmaps
// (../windows/window_icon.cpp), so they are tested on every build.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include <tovrin/webhost/context.hpp>

namespace tovrin::webhost::detail {

// Whether any pixel of 32-bit BGRA data has a non-zero alpha byte. Icons drawn without alpha
// (24-bit and older) read back with every alpha byte 0: their transparency is in the mask.
bool any_alpha(std::span<const std::uint8_t> bgra);

// The icon from its colour bitmap, read as 32-bit BGRA, `width` x `height`, top row first. When
// no pixel has alpha, each pixel's alpha comes from the mask bitmap read the same way: 255 where
// the mask pixel is 0 (black, drawn), 0 elsewhere; `mask` is only read then. Red and blue are
// swapped to give RGBA. Fails when a bitmap's size does not match.
[[nodiscard]] std::expected<Icon, std::string> icon_from_bitmaps(
    int width, int height, std::vector<std::uint8_t> bgra, std::span<const std::uint8_t> mask);

}  // namespace tovrin::webhost::detail
