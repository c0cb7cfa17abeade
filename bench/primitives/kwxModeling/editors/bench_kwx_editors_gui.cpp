// Speed goals of the model editors' windows on the build's skin: composing
// the overview's board (board picture and every component, 50 ms), a hover
// change repainted on the shown window (5 ms), a drag step of a signal-I/O
// band slider with the bank's refresh and the controls shown again (1 ms),
// and the tube editor's whole "Bode..." run with its plot data (1 s). Needs
// a display (run under xvfb-run).
#include "kwxBuildPath.h"
#include "TweakModuleSignalIO.h"
#include "TweakModuleTubeV2.h"
#include "kwxBodeFlogger.h"
#include "kwxDirectories.h"
#include "kwxFakeCoreAccess.h"
#include "kwxRecordCopy.h"
#include "kwxSlider.h"
#include "kwxTubeSet.h"
#include "kwxcGenfilter.h"
#include "kwxcSignalIO.h"
#include "kwxcTube3.h"
#include "tweakModuleDialog.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Four window-level costs are timed here: composing the overview's board, repainting after a hover
// change, dragging a band slider and running the tube editor's Bode measurement. The two overview
// benchmarks share the Amp fixture, whose fake module fills the component list through a callback;
// the other two bind a record and a stage or bank straight to an editor. Handlers are called
// directly, so no queueing of input events is measured. The main function must create g_frame
// first, as every window uses it as parent.
wxFrame* g_frame = nullptr;

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

// Lets a newly shown window work off its first events before timing starts. The number of rounds
// is fixed; nothing checks that the window has been painted.
void pump()
{
    for (int i = 0; i < 4; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
    }
}

// An amplifier-sized overview: twelve columns of stages, the top row full.
struct Amp
{
    Amp()
    {
        kwxcTube3<float, 0>::loadTemplate(1, tube);
        // The callback captures this, so an Amp must stay at its address and outlive the dialog
        // that uses its module. The benchmarks declare it before the overview, so it is destroyed
        // after it.
        module.entries = [this](kwxTweakList& list) {
            for (int c = 0; c < 12; ++c) {
                list.addTweak(&tube, "Triode", &stage, 0, 0);
                // Columns 0, 3, 6 and 9 get the tonestack picture, the other eight the gain
                // picture.
                list.addTweak(std::string(c % 3 == 0 ? "tweak_tonestack.png" : "tweak_gain.png"), "Gain", -1, -1);
                list.addTweak(std::string("tweak_arrow_right.png"), nullptr, -1, -1);
                // Advanced only after the triode, the picture and the arrow have been added, so
                // that all three share one column.
                ++list.tweakColumn;
            }
            list.addTweak(static_cast<RECTIFIER_SET*>(nullptr), nullptr);
            list.addTweak(static_cast<TRANSFORMER_SET*>(nullptr));
            list.addTweak(&feedback);
            list.addTweak(&io, static_cast<II_kwxcSignalIO*>(nullptr));
        };
    }
    TUBE_SET tube{};
    kwxcTube3<float, 0> stage;
    float32le feedback;
    SIGNALIO_SET io;
    kwxFakeCoreAccess module;
};

void BM_OverviewBoardComposition(benchmark::State& state)
{
    Amp amp;
    tweakModuleDialog overview(g_frame, 10010, "Module Tweak GUI", wxDefaultPosition, wxSize(400, 300),
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, &amp.module);
    for (auto _ : state) {
        // Dropping the board is part of each timed pass, so that every pass composes it anew.
        overview.dropBoard();
        benchmark::DoNotOptimize(overview.composeBoard());
    }
    state.counters["entries"] = static_cast<double>(overview.tweaks().entries.size());
}
BENCHMARK(BM_OverviewBoardComposition)->Unit(benchmark::kMillisecond);

void BM_OverviewHoverRepaint(benchmark::State& state)
{
    Amp amp;
    tweakModuleDialog overview(g_frame, 10010, "Module Tweak GUI", wxDefaultPosition, wxSize(400, 300),
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, &amp.module);
    overview.Show();
    pump();
    const TWEAK_PARAM& a = overview.tweaks().entries[6];
    const TWEAK_PARAM& b = overview.tweaks().entries[9];
    bool flip = false;
    for (auto _ : state) {
        // Alternating between two entries makes each motion land on a different component from the
        // last one; staying on one would give no hover change to repaint.
        flip = !flip;
        const TWEAK_PARAM& e = flip ? a : b;
        wxMouseEvent motion(wxEVT_MOTION);
        // Entry positions are relative to the board, so the offset is added to get the window
        // position the handler expects.
        motion.m_x = e.x + kwxBoardOffset;
        motion.m_y = e.y + kwxBoardOffset;
        overview.OnMotion(motion);
        overview.Update(); // the repaint, at once
    }
    overview.Hide();
}
BENCHMARK(BM_OverviewHoverRepaint)->Unit(benchmark::kMillisecond);

void BM_SignalIOWindowDragStep(benchmark::State& state)
{
    SIGNALIO_SET set;
    kwxcSignalIO<float, 0>::loadTemplate(&set);
    // All three input and output bands are switched on before the record is bound, so the refresh
    // has every band to work on.
    for (int k = 0; k < 3; ++k) {
        set.inputEnabled[k] = true;
        set.outputEnabled[k] = true;
    }
    kwxcSignalIO<float, 0> bank;
    bank.sampleRate = 48000.0f;
    kwxFakeCoreAccess engine;
    engine.logCalls = false;
    TweakModuleSignalIO editor(g_frame, wxID_ANY, "Input & Output shaping");
    editor.setEngine(&engine);
    editor.setStruct(&set, &bank);
    editor.Show();
    pump();
    kwxSlider* s = editor.bandSlider(1, TweakModuleSignalIOCore::kFrequency);
    const int y = s->GetSize().y / 2;
    int x = 10;
    for (auto _ : state) {
        // Moves right by 3 pixels a step and returns to 10 once within 10 pixels of the right
        // edge. For a width of 100 that is 10, 13, up to 91, then 10 again, so the position
        // changes on every step.
        x = x >= s->GetSize().x - 10 ? 10 : x + 3;
        s->dragTo(x, y);
    }
    editor.Hide();
}
BENCHMARK(BM_SignalIOWindowDragStep)->Unit(benchmark::kMicrosecond);

// Takes the place of the plot window and discards what it is given, so the run is timed up to the
// handover of its data, without any drawing.
class NoPlot : public kwxBodeDisplay
{
public:
    void showBodeWindow(const double*, const double*, int, float, const wxString&) override {}
    void showComparison(const std::vector<kwxBodeProbeBlock>&, const std::vector<wxString>&, float) override {}
};

void BM_TubeBodeRun(benchmark::State& state)
{
    TUBE_SET tube{};
    kwxcTube3<float, 0>::loadTemplate(1, tube);
    kwxcTube3<float, 0> stage;
    // The stage is set up from the same record the editor is then bound to.
    stage.setup(48000.0f, &tube);
    kwxFakeCoreAccess module;
    TweakModuleTubeV2 editor(g_frame, wxID_ANY, "Triode");
    editor.setStruct(&tube, &module, &stage, 1, 0);
    NoPlot plot;
    kwxSetTubeBodeDisplay(&plot);
    wxCommandEvent click;
    for (auto _ : state)
        editor.OnButton2Click(click);
    // The display was registered by address and the plot is a local, so it must be unregistered
    // before this function returns.
    kwxSetTubeBodeDisplay(nullptr);
}
// A fixed count of three keeps the total time bounded, as a single run may take up to a second.
BENCHMARK(BM_TubeBodeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("bench_kwx_editors_gui: no display, nothing measured\n");
        return 0;
    }
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    g_resourceDirectory = KVN_BENCH_DATA_DIR;
    g_frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(300, 200));
    g_frame->Show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_frame->Destroy();
    wxEntryCleanup();
    return 0;
}
