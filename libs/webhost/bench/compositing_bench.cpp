// What the compositing choice costs on the start-up path.
//
// BM_CompositingChoice: the whole choice as the GTK backend makes it at start, on this machine
// (TOVRIN_COMPOSITING unset; the label says what was chosen and why).
// BM_GlRendererQuery: a throwaway EGL context's GL_RENDERER, which start-up pays only where a
// usable render node exists. "first_call_ms" is the first query in the process (libraries and
// driver loaded), which is what a start pays; the iterations are the later ones.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "gtk/compositing.hpp"

namespace {

using tovrin::webhost::kCompositingVariable;

void BM_CompositingChoice(benchmark::State& state) {
  if (std::getenv(kCompositingVariable)) {
    state.SkipWithError("unset TOVRIN_COMPOSITING to time the machine's own choice");
    return;
  }
  tovrin::webhost::CompositingChoice choice;
  for (auto _ : state) {
    choice = tovrin::webhost::probe_compositing();
    benchmark::DoNotOptimize(choice);
  }
  state.SetLabel(std::string(choice.on ? "on: " : "off: ") + choice.reason);
}
BENCHMARK(BM_CompositingChoice)->Unit(benchmark::kMicrosecond);

void BM_GlRendererQuery(benchmark::State& state) {
  const auto start = std::chrono::steady_clock::now();
  auto renderer = tovrin::webhost::probe_gl_renderer();
  const double first_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!renderer) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  for (auto _ : state) {
    renderer = tovrin::webhost::probe_gl_renderer();
    benchmark::DoNotOptimize(renderer);
  }
  state.counters["first_call_ms"] = first_ms;
  state.SetLabel(renderer.value_or("none"));
}
BENCHMARK(BM_GlRendererQuery)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
