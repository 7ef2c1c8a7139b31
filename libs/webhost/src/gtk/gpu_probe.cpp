// The machine's side of the compositing choice. It runs on the start-up path, so it stays cheap:
// it reads /dev/dri and the render node's driver, and makes an OpenGL context only for a driver
// that does not tell whether it draws in hardware.

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "compositing.hpp"

namespace tovrin::webhost {
namespace {

bool has_extension(const char* list, std::string_view name) {
  std::string_view rest(list ? list : "");
  while (!rest.empty()) {
    const auto end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

// Made current on `display`: its GL_RENDERER, or none.
std::optional<std::string> renderer_of(EGLDisplay display) {
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  const bool surfaceless = has_extension(extensions, "EGL_KHR_surfaceless_context");
  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!surfaceless || !has_extension(extensions, "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count != 1) return std::nullopt;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return std::nullopt;
  const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
  if (context == EGL_NO_CONTEXT) return std::nullopt;
  EGLSurface surface = EGL_NO_SURFACE;
  if (!surfaceless) {
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, size);
  }
  std::optional<std::string> renderer;
  if ((surfaceless || surface != EGL_NO_SURFACE) &&
      eglMakeCurrent(display, surface, surface, context)) {
    if (const GLubyte* text = glGetString(GL_RENDERER)) {
      renderer = reinterpret_cast<const char*>(text);
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  eglDestroyContext(display, context);
  return renderer;
}

}  // namespace

std::optional<std::string> usable_render_node_driver() {
  std::error_code error;
  std::vector<std::filesystem::path> nodes;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) nodes.push_back(entry.path());
  }
  // The first, as Mesa takes it (on a laptop with two GPUs, usually the built-in one).
  std::ranges::sort(nodes);
  for (const auto& node : nodes) {
    if (access(node.c_str(), R_OK | W_OK) != 0) continue;
    const auto driver = std::filesystem::read_symlink(
        std::filesystem::path("/sys/class/drm") / node.filename() / "device" / "driver", error);
    return error ? std::string() : driver.filename().string();
  }
  return std::nullopt;
}

std::optional<std::string> probe_gl_renderer() {
  // On the GPU device itself (the surfaceless platform, as WebKit's web process draws), not
  // through the display, which may be a virtual one.
  EGLDisplay display =
      has_extension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")
          ? eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
          : eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) return std::nullopt;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return std::nullopt;
  auto renderer = renderer_of(display);
  eglTerminate(display);
  eglReleaseThread();
  return renderer;
}

CompositingChoice probe_compositing() {
  CompositingFacts facts;
  if (const char* value = std::getenv(kCompositingVariable)) facts.variable = value;
  facts.gpu_device = usable_render_node_driver;
  facts.gl_renderer = probe_gl_renderer;
  return choose_compositing(facts);
}

}  // namespace tovrin::webhost
