// Raster text: DrawText of 32 characters from a font strip, and the one-time
// rendering of a strip. Needs a display (run under xvfb-run); without one the
// benchmarks report an error and time nothing.
//
//     xvfb-run -a bench_kwxBitmapText --benchmark_repetitions=5
#include "kwxFontStrip.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

bool g_guiUp = false;
double g_firstStripMs = -1.0;

void drawText32(benchmark::State& state)
{
    if (!g_guiUp) {
        state.SkipWithError("no display");
        return;
    }
    kwxBitmap b(400, 20);
    b.textSize = static_cast<int>(state.range(0));
    const wxString text = "Reverb length 1234.5 ms (Hall A)"; // 32 characters
    b.DrawText(text, 0, 0, 1.0f);                              // strip made outside the timing
    for (auto _ : state) {
        b.DrawText(text, 2, 2, 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(text.length()));
}

BENCHMARK(drawText32)->Arg(11)->Arg(12)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY") != nullptr) {
        wxApp::SetInstance(new BenchApp);
        static int wxArgc = 1;
        static char name[] = "bench_kwxBitmapText";
        static char* wxArgv[] = {name, nullptr};
        g_guiUp = wxEntryStart(wxArgc, wxArgv) && wxTheApp->CallOnInit();
    }
    if (g_guiUp) {
        const auto start = std::chrono::steady_clock::now();
        getSharedFontBitmap(11, false);
        g_firstStripMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::RunSpecifiedBenchmarks();
    if (g_firstStripMs >= 0.0)
        std::printf("\nFirst strip (size 11, with the font cache): %.1f ms (target for DrawText of 32 characters: <= 20 us)\n",
                    g_firstStripMs);
    benchmark::Shutdown();
    if (g_guiUp)
        wxEntryCleanup();
    return 0;
}
