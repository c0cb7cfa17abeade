// Speed of the chain header's levels timer on the real engine (run under
// xvfb-run): one tick sets three meters from the engine, counts the normalise
// sides down and repaints what changed. Goal: 2 ms, well inside its 300 ms period.
#include "kvnGuiBenchMain.h"
#include "chainHeaderPanel.h"
#include "kvnGuiRack.h"

#include "kwxGuiThreadPost.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

void BM_HeaderTick(benchmark::State& state)
{
    kvngui::Rack rack(8, 2);
    auto* header = dynamic_cast<chainHeaderPanel*>(rack.gui->getHeaderPanel());
    if (header == nullptr) {
        state.SkipWithError("no chain header");
        return;
    }
    header->levelsTimer()->Stop();
    rack.engine->prepareProcessing();
    constexpr int kFrames = 256;
    std::vector<float> block(kFrames * 2);
    float phase = 0, amplitude = 0.05f;
    for (auto _ : state) {
        state.PauseTiming();
        // A block of a tone whose level changes, so that every meter moves.
        amplitude = amplitude > 0.8f ? 0.05f : amplitude * 1.3f;
        for (int i = 0; i < kFrames; ++i) {
            const float v = amplitude * std::sin(phase);
            phase += 0.0628f;
            block[2 * i] = block[2 * i + 1] = v;
        }
        rack.engine->processReplacing32bit(block.data(), kFrames, 2);
        state.ResumeTiming();
        header->tickLevels();
        wxTheApp->Yield(true);
    }
    rack.engine->unprepareProcessing();
}
BENCHMARK(BM_HeaderTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kvnbench::runGuiBenchmarks(argc, argv, "bench_kvn_header");
}
