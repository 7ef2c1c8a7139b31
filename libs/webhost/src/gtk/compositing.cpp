#include "compositing.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tovrin::webhost {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  // Substrings, lower case. Not "llvm" alone: AMD's hardware driver names its LLVM version too.
  static constexpr std::array<std::string_view, 7> kSoftware = {
      "llvmpipe",             // Mesa's usual CPU renderer (also inside "zink (...)", "virgl (...)")
      "softpipe",             // Mesa's reference CPU renderer
      "swrast",               // Mesa's classic software rasteriser
      "software rasterizer",  // its renderer name
      "lavapipe",             // Vulkan on the CPU, under zink
      "basic render driver",  // WSL without a GPU: D3D12 on Windows' CPU renderer
      "svga3d",               // VMware's virtual GPU: slow, and known to draw web views blank
  };
  const std::string text = lower(renderer);
  return std::ranges::any_of(kSoftware,
                             [&](std::string_view s) { return text.find(s) != std::string::npos; });
}

CompositingChoice choose_compositing(const CompositingFacts& facts) {
  // Kernel drivers of GPUs that draw in hardware, and of devices that draw nothing themselves.
  static constexpr std::array<std::string_view, 13> kHardware = {
      "i915",     "xe",      "amdgpu", "radeon", "nouveau", "nvidia", "msm",
      "panfrost", "panthor", "lima",   "v3d",    "etnaviv", "asahi"};
  static constexpr std::array<std::string_view, 2> kNoHardware = {
      "vkms",    // a virtual display only
      "vmwgfx",  // VMware's virtual GPU (its renderer is SVGA3D, below)
  };
  std::string note;
  if (facts.variable) {
    const std::string value = lower(trimmed(*facts.variable));
    if (value == "on") return {true, std::string(kCompositingVariable) + "=on"};
    if (value == "off") return {false, std::string(kCompositingVariable) + "=off"};
    if (!value.empty()) {
      note = std::string(kCompositingVariable) + "=" + *facts.variable + " ignored (on or off); ";
    }
  }
  const auto driver = facts.gpu_device ? facts.gpu_device() : std::nullopt;
  if (!driver) return {false, note + "no usable GPU device"};
  if (std::ranges::find(kHardware, *driver) != kHardware.end()) {
    return {true, note + "GPU driver " + *driver};
  }
  if (std::ranges::find(kNoHardware, *driver) != kNoHardware.end()) {
    return {false, note + "virtual GPU driver " + *driver};
  }
  // Another driver: virtio_gpu draws on the host's GPU or on its CPU; WSL's vgem node serves a GPU
  // reached elsewhere, or none. The renderer says which.
  const auto renderer = facts.gl_renderer ? facts.gl_renderer() : std::nullopt;
  if (!renderer) return {false, note + "no OpenGL context on the GPU device"};
  if (is_software_renderer(*renderer)) return {false, note + "software renderer: " + *renderer};
  return {true, note + "GPU renderer: " + *renderer};
}

}  // namespace tovrin::webhost
