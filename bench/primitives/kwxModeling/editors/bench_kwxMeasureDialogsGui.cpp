// A click on Refresh in each measurement dialog on a pass-through module, to
// the repainted graph: the button's event, the whole measurement, the curves
// handed to the graph and the face composed and painted (goal 100 ms, an
// answer that feels immediate). Needs a display (run under xvfb-run).
#include "TweakModuleFrequencyResponse.h"
#include "TweakModuleIR.h"
#include "TweakModuleOscilloscope.h"
#include "TweakModuleThdAnalysis.h"
#include "TweakModuleTransient.h"
#include "kwxControlTestSupport.h"
#include "kwxGraph.h"
#include "kwxMeasureFakeCore.h"

#include <benchmark/benchmark.h>
#include <wx/button.h>

#include <cstdio>

namespace {

bool gui()
{
    static const bool up = kwxcontroltest::startGui(
        "bench_kwxMeasureDialogsGui", [](const wxString&, int, const wxString&, const wxString& cond, const wxString&) {
            std::fprintf(stderr, "wx assert: %s\n", static_cast<const char*>(cond.utf8_str()));
        });
    return up;
}

template <typename Dialog>
void refreshToRepaint(benchmark::State& state, int refreshId)
{
    if (!gui()) {
        state.SkipWithError("no display");
        return;
    }
    kwxMeasureResetChoices();
    kwxFakeCore passThrough;
    auto* dialog = new Dialog(nullptr);
    dialog->set(&passThrough);
    dialog->Show();
    wxTheApp->Yield(true);
    wxWindow* button = dialog->FindWindow(refreshId);
    for (auto _ : state) {
        wxCommandEvent click(wxEVT_BUTTON, refreshId);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        dialog->getGraph()->composeNow();
        dialog->getGraph()->Update();
    }
    dialog->Destroy();
    wxTheApp->Yield(true);
}

void BM_RefreshFrequencyResponse(benchmark::State& state)
{
    refreshToRepaint<TweakModuleFrequencyResponse>(state, TweakModuleFrequencyResponse::kRefreshId);
}
BENCHMARK(BM_RefreshFrequencyResponse)->Unit(benchmark::kMillisecond);

void BM_RefreshHarmonicDistortion(benchmark::State& state)
{
    refreshToRepaint<TweakModuleThdAnalysis>(state, TweakModuleThdAnalysis::kRefreshId);
}
BENCHMARK(BM_RefreshHarmonicDistortion)->Unit(benchmark::kMillisecond);

void BM_RefreshOscilloscope(benchmark::State& state)
{
    refreshToRepaint<TweakModuleOscilloscope>(state, TweakModuleOscilloscope::kRefreshId);
}
BENCHMARK(BM_RefreshOscilloscope)->Unit(benchmark::kMillisecond);

// The default transient: one second, 22050 points on the graph.
void BM_RefreshTransient(benchmark::State& state)
{
    refreshToRepaint<TweakModuleTransient>(state, TweakModuleTransient::kRefreshId);
}
BENCHMARK(BM_RefreshTransient)->Unit(benchmark::kMillisecond);

void BM_RefreshImpulseResponse(benchmark::State& state)
{
    refreshToRepaint<TweakModuleIR>(state, TweakModuleIR::kRefreshId);
}
BENCHMARK(BM_RefreshImpulseResponse)->Unit(benchmark::kMillisecond);

} // namespace
