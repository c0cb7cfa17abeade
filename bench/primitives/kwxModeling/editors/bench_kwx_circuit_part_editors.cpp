// Opening a circuit-part editor, from construction to its first paint (the
// dialog built and bound to its record, shown, and every skinned slider's
// face composed and painted): goal 100 ms, an answer that feels immediate.
// Needs a display (run under xvfb-run) and the generated skin.
#include "kwxBuildPath.h"
#include "TweakModuleCabinetBox.h"
#include "TweakModuleDB.h"
#include "TweakModuleMiking.h"
#include "TweakModuleNFB.h"
#include "TweakModulePowerSupply.h"
#include "TweakModuleSpeakers.h"
#include "TweakModuleTonestack.h"
#include "TweakModuleTransformer.h"
#include "kwxDirectories.h"
#include "kwxSlider.h"
#include "kwxcTonestack.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Each benchmark here fills a record on its own stack and hands it to openEditor, which builds the
// dialog under the shared g_frame, binds the record and waits in firstPaint until the listed
// sliders are painted. Only that path is timed; the dialog is torn down with the clock paused. The
// main function must start wx and create g_frame before the benchmarks run, because every dialog
// takes it as parent.
wxFrame* g_frame = nullptr;

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        // Without these handlers wxImage reads only BMP, so this has to run before any picture in
        // another format is loaded.
        wxInitAllImageHandlers();
        return true;
    }
};

// Shows the dialog and runs the event loop until it and every skinned slider
// in it has been painted.
void firstPaint(kwxPartEditorDialog& d, const std::vector<int>& sliders)
{
    d.Show();
    d.Update();
    // The wait is bounded: after 2000 rounds it returns without reporting, and the rounds already
    // spent stay in the measured time.
    for (int round = 0; round < 2000; ++round) {
        wxTheApp->Yield(true);
        bool painted = d.IsShownOnScreen();
        for (int id : sliders) {
            kwxSlider* s = d.sliderControl(id);
            // An id with no slider, a slider with no canvas yet and one still dirty each keep the
            // round unfinished. With an empty list, the first round that finds the dialog on
            // screen ends the wait.
            painted = painted && s != nullptr && s->getCanvas() != nullptr && !s->isDirty();
        }
        if (painted)
            return;
    }
}

// The bind callback runs once per new dialog. The callers' lambdas capture their records by
// reference, which holds because each record lives in the benchmark function that encloses this
// call.
template <typename Dialog>
void openEditor(benchmark::State& state, const std::function<void(Dialog&)>& bind, const std::vector<int>& sliders)
{
    for (auto _ : state) {
        auto* d = new Dialog(g_frame, wxID_ANY, "Editor", wxDefaultPosition, wxSize(400, 300));
        bind(*d);
        firstPaint(*d, sliders);
        state.PauseTiming();
        // Destroy defers the deletion of a top-level window, so the event loop gets a turn here,
        // still off the clock, before the next dialog is built.
        d->Destroy();
        wxTheApp->Yield(true);
        state.ResumeTiming();
    }
}

void BM_OpenTransformer(benchmark::State& state)
{
    TRANSFORMER_SET set{};
    set.matching = 3;
    set.matchingCoefficient = -1.0f;
    openEditor<TweakModuleTransformer>(state, [&](TweakModuleTransformer& d) { d.setStruct(&set); },
                                       {10000, 10001, 10002, 10003, 10004});
}
BENCHMARK(BM_OpenTransformer)->Unit(benchmark::kMillisecond);

void BM_OpenFeedback(benchmark::State& state)
{
    float32le coefficient;
    coefficient = 1.0f;
    openEditor<TweakModuleNFB>(state, [&](TweakModuleNFB& d) { d.setStruct(&coefficient, nullptr); }, {10001});
}
BENCHMARK(BM_OpenFeedback)->Unit(benchmark::kMillisecond);

void BM_OpenPowerSupply(benchmark::State& state)
{
    RECTIFIER_SET set{};
    // The record is zeroed first, so a field the template does not write stays zero.
    kwxcPowerSupply<float, 0>::loadTemplate(1, set);
    openEditor<TweakModulePowerSupply>(state, [&](TweakModulePowerSupply& d) { d.setStruct(&set); },
                                       {10000, 10001, 10002, 10003});
}
BENCHMARK(BM_OpenPowerSupply)->Unit(benchmark::kMillisecond);

void BM_OpenTonestack(benchmark::State& state)
{
    TONESTACK_SET set{};
    set.type = 7;
    // No slider ids are passed, so this measures up to the dialog being on screen.
    openEditor<TweakModuleTonestack>(state, [&](TweakModuleTonestack& d) { d.setStruct(&set); }, {});
}
BENCHMARK(BM_OpenTonestack)->Unit(benchmark::kMillisecond);

void BM_OpenLevel(benchmark::State& state)
{
    float32le level;
    level = 6.0f;
    float gain[2], compensation[2];
    // The last argument matches the length of both arrays, two entries each.
    openEditor<TweakModuleDB>(state, [&](TweakModuleDB& d) { d.setStruct(&level, gain, compensation, 2); }, {10001});
}
BENCHMARK(BM_OpenLevel)->Unit(benchmark::kMillisecond);

void BM_OpenCabinet(benchmark::State& state)
{
    CABINETBOX_SET set{};
    set.height = set.width = set.depth = 0.5f;
    set.speakers = 2;
    openEditor<TweakModuleCabinetBox>(state, [&](TweakModuleCabinetBox& d) { d.setStruct(&set); },
                                      {10000, 10001, 10002});
}
BENCHMARK(BM_OpenCabinet)->Unit(benchmark::kMillisecond);

void BM_OpenSpeakers(benchmark::State& state)
{
    CABINETBOX_SET box{};
    box.speakers = 2;
    SPEAKER_MODEL_SET model{};
    model.model = 3;
    openEditor<TweakModuleSpeakers>(state, [&](TweakModuleSpeakers& d) { d.setStruct(&box, &model); }, {});
}
BENCHMARK(BM_OpenSpeakers)->Unit(benchmark::kMillisecond);

void BM_OpenMiking(benchmark::State& state)
{
    MIKING_SET set{};
    set.distance = 1.0f;
    set.present = 1;
    set.microphone = 7;
    openEditor<TweakModuleMiking>(state, [&](TweakModuleMiking& d) { d.setStruct(&set); }, {10000, 10001, 10040});
}
BENCHMARK(BM_OpenMiking)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Checked before wx is touched, and the exit code is 0, so a machine without a display counts
    // as a successful run.
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("bench_kwx_circuit_part_editors: no display, nothing measured\n");
        return 0;
    }
    wxApp::SetInstance(new BenchApp);
    // wxEntryStart does not call OnInit by itself, hence the explicit CallOnInit.
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    // Set before the first editor is built, since the benchmarks run only further down.
    g_resourceDirectory = KVN_BENCH_DATA_DIR;
    g_frame = new wxFrame(nullptr, wxID_ANY, "overview", wxPoint(0, 0), wxSize(760, 420));
    g_frame->Show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_frame->Destroy();
    wxEntryCleanup();
    return 0;
}
