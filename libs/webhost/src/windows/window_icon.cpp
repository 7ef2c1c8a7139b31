/*
 * Loads one icon resource at the system's large-icon size and turns it into an Icon. The icon's
 * colour bitmap is read as top-down 32-bit pixels. When those pixels carry no alpha at all, the
 * mask bitmap is read at the same size as well, and both go to icon_from_bitmaps. The icon and the
 * two bitmaps that GetIconInfo hands over are held by unique_ptr handles, so every early return
 * frees them. default_window_icon runs this on the running executable's own module.
 */
#include "window_icon.hpp"

#include <fmt/format.h>

#include <memory>
#include <vector>

#include <tovrin/webhost/windows.hpp>

#include "../portable/icon_pixels.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::webhost {
namespace detail {
namespace {

// These deleters let unique_ptr destroy the icon and delete the bitmaps on every exit path,
// including each std::unexpected return below.
struct IconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

// A result of zero or below is treated as failure and replaced by 32, so the size passed to
// LoadImageW and GetDIBits is always positive.
int icon_metric(int index) {
  const int value = GetSystemMetrics(index);
  return value > 0 ? value : 32;
}

// The bitmap's top `height` rows as 32-bit BGRA, top row first.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_pixels(HBITMAP bitmap,
                                                                                int width,
                                                                                int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks GetDIBits for top-down rows, so byte 0 of the buffer is the top-left
  // pixel.
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Four bytes per pixel; for a 32x32 icon that is 32*32*4 = 4096 bytes. Width is widened to
  // size_t before the multiplication.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  HDC dc = GetDC(nullptr);
  if (!dc)
    return std::unexpected(
        fmt::format("cannot read the icon: {}", win::system_error_text(GetLastError())));
  const int rows =
      GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  // The screen DC is released before the row count is checked, so it is freed on both outcomes.
  ReleaseDC(nullptr, dc);
  // A partial read counts as failure, so no half-filled buffer is ever returned.
  if (rows != height) return std::unexpected(std::string("cannot read the icon's bitmaps"));
  return pixels;
}

}  // namespace

std::expected<Icon, std::string> load_window_icon(HMODULE module, WORD id) {
  const int width = icon_metric(SM_CXICON);
  const int height = icon_metric(SM_CYICON);
  IconHandle icon(static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
  if (!icon) {
    return std::unexpected(fmt::format("cannot load icon resource {}: {}", id,
                                       win::system_error_text(GetLastError())));
  }
  ICONINFO info{};
  if (!GetIconInfo(icon.get(), &info)) {
    return std::unexpected(
        fmt::format("cannot read the icon: {}", win::system_error_text(GetLastError())));
  }
  // GetIconInfo hands over both bitmaps.
  BitmapHandle colour(info.hbmColor);
  BitmapHandle mask(info.hbmMask);
  // Without a colour bitmap the icon is refused. The mask handle, if any, is still freed by its
  // BitmapHandle.
  if (!colour) return std::unexpected(std::string("monochrome icons are not supported"));

  TOVRIN_TRY(pixels, read_pixels(colour.get(), width, height));
  std::vector<std::uint8_t> mask_pixels;
  // If the colour pixels have alpha, the mask is never read and mask_pixels stays empty. Otherwise
  // transparency has to come from the mask, and a missing mask is an error.
  if (!any_alpha(*pixels)) {
    if (!mask) return std::unexpected(std::string("cannot read the icon's bitmaps"));
    TOVRIN_TRY(read, read_pixels(mask.get(), width, height));
    mask_pixels = std::move(*read);
  }
  return icon_from_bitmaps(width, height, std::move(*pixels), mask_pixels);
}

}  // namespace detail

std::expected<Icon, std::string> default_window_icon() {
  return detail::load_window_icon(GetModuleHandleW(nullptr), detail::kApplicationIcon);
}

}  // namespace tovrin::webhost
