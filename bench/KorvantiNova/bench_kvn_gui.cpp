// Speed of the product GUI on the real engine (run under xvfb-run):
// one wheel step of the rack (goal: within a 60 Hz frame, 16 ms), the refresh
// after one insertion (goal: 100 ms, a click answer that feels immediate) and
// building the GUI on the program with every module type (goal: 500 ms).
#include "kvnGuiBenchMain.h"
#include "kvnGuiRack.h"

#include "kwxGuiThreadPost.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

void pump()
{
    for (int i = 0; i < 4; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        kwxModulePanel::reflectPendingPanels();
    }
}

void BM_WheelStep(benchmark::State& state)
{
    kvngui::Rack rack(16, 4);
    int direction = -120;
    for (auto _ : state) {
        const int before = rack.gui->getScrollOffset();
        rack.gui->wheelStep(direction);
        if (rack.gui->getScrollOffset() == before) {
            direction = -direction; // at an end: turn round
            rack.gui->wheelStep(direction);
        }
        wxTheApp->Yield(true);
    }
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond);

void BM_RefreshAfterOneInsertion(benchmark::State& state)
{
    kvngui::Rack rack(16, 0);
    char chorus[] = "chorus";
    const int type = rack.engine->findFirstFromStock(chorus);
    for (auto _ : state) {
        state.PauseTiming();
        while (rack.engine->getCurrentModuleNumber() > 6)
            rack.engine->deleteModule(rack.engine->getModuleChain().back());
        pump();
        state.ResumeTiming();
        rack.engine->insertModuleLast(type); // posts the refresh
        pump();
        wxTheApp->Yield(true);
    }
}
BENCHMARK(BM_RefreshAfterOneInsertion)->Unit(benchmark::kMillisecond);

void BM_BuildProgramFour(benchmark::State& state)
{
    for (auto _ : state) {
        kvngui::Rack rack(16, 4);
        wxTheApp->Yield(true);
        state.PauseTiming();
        rack.engine->OnDestroyGUI();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildProgramFour)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kvnbench::runGuiBenchmarks(argc, argv, "bench_kvn_gui");
}
