// Speed of a program switch in the rack on the real engine (run under
// xvfb-run): from the load to the new rack painted, for each factory program
// (goal: 150 ms, a click answer that feels immediate).
#include "kvnGuiBenchMain.h"
#include "kvnGuiRack.h"

#include "kwxGuiThreadPost.h"

#include <benchmark/benchmark.h>

namespace {

void settle()
{
    for (int i = 0; i < 4; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        kwxModulePanel::reflectPendingPanels();
    }
}

// Switching between the program given and program 0 (or 1 from 0): the timed
// part is the switch to the program given, its refresh and the paint.
void BM_ProgramSwitch(benchmark::State& state)
{
    const int program = static_cast<int>(state.range(0));
    const int other = program == 0 ? 1 : 0;
    kvngui::Rack rack(8, other);
    settle();
    wxTheApp->Yield(true);
    for (auto _ : state) {
        rack.engine->loadProgram(program); // posts the refresh
        settle();
        // The toolkit paints the new rack on its next frame: part of the switch.
        rack.gui->Update();
        wxTheApp->Yield(true);
        state.PauseTiming();
        rack.engine->loadProgram(other);
        settle();
        wxTheApp->Yield(true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgramSwitch)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kvnbench::runGuiBenchmarks(argc, argv, "bench_kvn_program_switch");
}
