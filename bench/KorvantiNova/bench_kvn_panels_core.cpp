// One tuner display tick without the toolkit: the gauge and strobe templates
// blended over the skin-sized rasters, the needle and the ten bars (goal with
// the note names: 2 ms, a fiftieth of the 100 ms tick).
#include "kvnTunerDisplay.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

void TunerDisplayTick(benchmark::State& state)
{
    auto graphTemplate = std::make_unique<kwxBitmap>(200, 104);
    graphTemplate->set(wxColour(230, 226, 210), true);
    kvnTunerDisplay::drawScale(*graphTemplate);
    auto graph = std::make_unique<kwxBitmap>(graphTemplate.get());
    auto strobeTemplate = std::make_unique<kwxBitmap>(560, 64);
    strobeTemplate->set(wxColour(20, 10, 10), true);
    auto strobe = std::make_unique<kwxBitmap>(strobeTemplate.get());
    kvnTunerDisplay d;
    float cents = -20.0f;
    for (auto _ : state) {
        cents = cents > 20.0f ? -20.0f : cents + 0.5f;
        const KvnTunerTick t = d.tick({24, cents, 3.0f}, graph.get(), graphTemplate.get(), strobe.get(),
                                      strobeTemplate.get());
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(TunerDisplayTick)->Unit(benchmark::kMicrosecond);

} // namespace
