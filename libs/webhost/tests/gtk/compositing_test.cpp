// The GTK backend's compositing choice, from the machine's facts (no display needed).

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gtk/compositing.hpp"

namespace tovrin::webhost {
namespace {

struct Case {
  const char* name;
  std::optional<std::string> variable;
  std::optional<std::string> driver;  // of a usable render node; none: no such node
  std::optional<std::string> renderer;
  bool on;
  bool asks_device;
  bool asks_renderer;
  const char* reason;  // a part of the logged reason
};

const std::string kLlvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";

const Case kCases[] = {
    // Forced: nothing about the machine is asked, so no OpenGL context is made.
    {"forced off on a GPU", "off", "i915", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false, false,
     false, "TOVRIN_COMPOSITING=off"},
    {"forced on without a GPU", "on", std::nullopt, std::nullopt, true, false, false,
     "TOVRIN_COMPOSITING=on"},
    {"forced, any case and spacing", " Off\n", "amdgpu", "AMD Radeon RX 6600", false, false, false,
     "=off"},
    // Not forced, and no usable device: decided without a context.
    {"no GPU device", std::nullopt, std::nullopt, kLlvmpipe, false, true, false,
     "no usable GPU device"},
    {"an empty variable counts as unset", "", std::nullopt, std::nullopt, false, true, false,
     "no usable GPU device"},
    {"a value it does not know is said and ignored", "yes", std::nullopt, std::nullopt, false, true,
     false, "TOVRIN_COMPOSITING=yes ignored (on or off); no usable GPU device"},
    // A driver that settles it: no context either.
    {"Intel's driver", std::nullopt, "i915", std::nullopt, true, true, false, "GPU driver i915"},
    {"AMD's driver", std::nullopt, "amdgpu", std::nullopt, true, true, false, "GPU driver amdgpu"},
    {"NVIDIA's driver", std::nullopt, "nvidia", std::nullopt, true, true, false,
     "GPU driver nvidia"},
    {"VMware's virtual GPU", std::nullopt, "vmwgfx", "SVGA3D; build: RELEASE;  LLVM;", false, true,
     false, "virtual GPU driver vmwgfx"},
    {"a value it does not know on a GPU", "auto", "nouveau", std::nullopt, true, true, false,
     "ignored (on or off); GPU driver nouveau"},
    // Other drivers (or one that cannot be read): the renderer decides.
    {"no OpenGL context", std::nullopt, "virtio_gpu", std::nullopt, false, true, true,
     "no OpenGL context"},
    {"virgl on a host without a GPU", std::nullopt, "virtio_gpu",
     "virgl (LLVMPIPE (LLVM 15.0.6, 256 bits))", false, true, true, "software renderer: virgl"},
    {"virgl on a host GPU", std::nullopt, "virtio_gpu",
     "virgl (Mesa Intel(R) Xe Graphics (TGL GT2))", true, true, true, "GPU renderer: virgl"},
    {"llvmpipe", std::nullopt, "", kLlvmpipe, false, true, true, "software renderer: llvmpipe"},
    {"softpipe", std::nullopt, "", "softpipe", false, true, true, "software renderer"},
    {"classic swrast", std::nullopt, "", "Software Rasterizer", false, true, true,
     "software renderer"},
    {"zink on lavapipe", std::nullopt, "",
     "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", false, true, true,
     "software renderer"},
    {"SVGA3D", std::nullopt, "", "SVGA3D; build: RELEASE;  LLVM;", false, true, true,
     "software renderer"},
    {"WSL without a GPU", std::nullopt, "vgem", "D3D12 (Microsoft Basic Render Driver)", false,
     true, true, "software renderer"},
    // Hardware renderers keep WebKit's default, LLVM in the name or not.
    {"Intel", std::nullopt, "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, true, true,
     "GPU renderer: Mesa Intel"},
    {"AMD, whose name carries its LLVM", std::nullopt, "",
     "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", true, true, true,
     "GPU renderer"},
    {"WSL with a GPU", std::nullopt, "vgem", "D3D12 (NVIDIA GeForce RTX 3060)", true, true, true,
     "GPU renderer"},
};

TEST(Compositing, IsChosenFromTheVariableTheDeviceAndTheRenderer) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    bool asked_device = false;
    bool asked_renderer = false;
    const auto choice = choose_compositing({
        .variable = c.variable,
        .gpu_device =
            [&] {
              asked_device = true;
              return c.driver;
            },
        .gl_renderer =
            [&] {
              asked_renderer = true;
              return c.renderer;
            },
    });
    EXPECT_EQ(choice.on, c.on);
    EXPECT_EQ(asked_device, c.asks_device);
    EXPECT_EQ(asked_renderer, c.asks_renderer);
    EXPECT_NE(choice.reason.find(c.reason), std::string::npos) << choice.reason;
  }
}

}  // namespace
}  // namespace tovrin::webhost
