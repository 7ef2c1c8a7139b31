#pragma once

// Whether the web views draw through WebKit's accelerated compositing. Where OpenGL is drawn in
// software, compositing makes start-up slower (shaders compiled on the CPU, the web font's first
// use among them) and the web process larger, and buys nothing; there it is turned off. Decided
// once, when the backend starts.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::webhost {

// "on" or "off" forces the choice (tests, and machines the detection gets wrong).
inline constexpr const char* kCompositingVariable = "TOVRIN_COMPOSITING";

struct CompositingChoice {
  bool on = true;      // true: WebKit's default; false: hardware acceleration policy "never"
  std::string reason;  // for the debug log
};

// What the choice is made from. Each question is asked only when the choice needs its answer, in
// this order: the first costs a look into /dev/dri and /sys; the renderer costs an OpenGL context
// (a tenth of a second or more where OpenGL is drawn in software), so the kernel driver settles
// the choice wherever it can.
struct CompositingFacts {
  std::optional<std::string> variable;  // the variable's value, when it is set
  // The kernel driver of a render node this process may open ("" when it cannot be read); none
  // when there is no such node.
  std::function<std::optional<std::string>()> gpu_device;
  std::function<std::optional<std::string>()> gl_renderer;  // GL_RENDERER; none: no context
};

CompositingChoice choose_compositing(const CompositingFacts& facts);

// The renderer names of OpenGL drawn on the CPU (or on a virtual GPU that falls back to it).
bool is_software_renderer(std::string_view renderer);

// This machine's facts (Linux): the variable, the first render node under /dev/dri that this
// process may open and its driver, and the renderer of a throwaway EGL context on the GPU.
CompositingChoice probe_compositing();
std::optional<std::string> usable_render_node_driver();
std::optional<std::string> probe_gl_renderer();

}  // namespace tovrin::webhost
