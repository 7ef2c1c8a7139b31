// Process start to the page's first render: starts the test page program (GTK backend, embedded
// page) with TOVRIN_EXIT_ON_RENDER=1 and times until it reports that window "main" has drawn its
// loaded page. Needs a display: run under `xvfb-run -a`.

#include "tovrin/testing/start_to_render.hpp"

namespace {

using tovrin::test_support::start_to_render;

void BM_StartToFirstRender_FreshProfile(benchmark::State& state) {
  start_to_render(state, WEBHOST_TEST_APP, true, "the test page program failed");
}
void BM_StartToFirstRender_WarmProfile(benchmark::State& state) {
  start_to_render(state, WEBHOST_TEST_APP, false, "the test page program failed");
}

BENCHMARK(BM_StartToFirstRender_FreshProfile)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstRender_WarmProfile)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
