// One display tick of the real tuner panel on a 110 Hz tone (run under
// xvfb-run): template blends, needle, bars, both note names through the
// toolkit and the two refreshes. Goal: 2 ms, a fiftieth of the 100 ms tick.
#include "kvnGuiBenchMain.h"
#include "kvnGuiRack.h"
#include "utl_tuner_gui.h"

#include "kwxGuiThreadPost.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

void pump()
{
    for (int i = 0; i < 4; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        kwxModulePanel::reflectPendingPanels();
    }
}

void BM_TunerTick(benchmark::State& state)
{
    kvngui::Rack rack(8, 5);
    char tuner[] = "utl_tuner";
    rack.engine->insertModuleLast(rack.engine->findFirstFromStock(tuner));
    pump();
    II_miscCoreAccess* core = rack.engine->getModuleChain()[0];
    auto* panel = dynamic_cast<utl_tuner_gui*>(rack.engine->getModuleGUI(0, rack.gui));
    if (panel == nullptr) {
        state.SkipWithError("no tuner panel");
        return;
    }
    panel->setUpPanel();
    panel->timer()->Stop();
    // Two seconds of A 2, so that every tick names the note on both displays.
    std::vector<float> block(512);
    float* channels[1] = {block.data()};
    const double rate = core->getSampleRate();
    for (long done = 0; done < static_cast<long>(2 * rate); done += 512) {
        for (int i = 0; i < 512; ++i)
            block[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 110.0 * double(done + i) / rate));
        core->processSamples32bit(channels, 512, 1);
    }
    for (auto _ : state) {
        panel->tick();
        panel->timer()->Stop();
    }
    state.counters["names"] = panel->lastTick().graphName && panel->lastTick().strobeName ? 1 : 0;
}
BENCHMARK(BM_TunerTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kvnbench::runGuiBenchmarks(argc, argv, "bench_kvn_panels_b");
}
