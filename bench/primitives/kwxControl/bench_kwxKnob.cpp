// One drag tick of a 64 x 64 knob: the step (pointer to value, event posted)
// and the composition of its face over the panel's background, as the paint
// after the tick does it. Needs a display (run under xvfb-run).
#include "kwxControlTestSupport.h"
#include "kwxKnob.h"

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdio>
#include <filesystem>

namespace {

// Drives a real knob inside a wxWidgets frame and times one mouse-move step together with
// composing the knob's face. The display is started once, through a function-local static, and its
// result is reused; when it fails, the benchmark is skipped before any window is made. Setup
// writes the skin files, configures the knob and puts it in the pressed state, so the timed loop
// holds only the move and the composition.
bool gui()
{
    static const bool up = kwxcontroltest::startGui("bench_kwxKnob", [](const wxString&, int, const wxString&,
                                                                          const wxString& cond, const wxString&) {
        std::fprintf(stderr, "wx assert: %s\n", static_cast<const char*>(cond.utf8_str()));
    });
    return up;
}

void BM_KnobDragTick(benchmark::State& state)
{
    if (!gui()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string root = (std::filesystem::temp_directory_path() / "bench-kwxknob").string();
    g_resourceDirectory = wxString::FromUTF8(root);
    kwxcontroltest::writeKnob(g_resourceDirectory, 1, 64, kwxcontroltest::KnobImages{});
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0));
    frame->SetClientSize(750, 200);
    auto* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(750, 200));
    kwxBitmap background(750, 200);
    background.set(wxColour(40, 42, 46), true);
    kwxBitmap* backgroundPointer = &background;
    auto* knob = new kwxKnob(panel, wxID_ANY, wxPoint(100, 60), wxSize(64, 64));
    knob->setMin(0.0f);
    knob->setMax(1.0f);
    knob->setBitmapPath("skins");
    knob->setType(1);
    // The knob gets the address of a local pointer, so that pointer and the bitmap must outlive
    // its use.
    knob->setParentBitmap(&backgroundPointer);
    knob->setValue(0.5f);
    knob->setPressedForTest(true, 1000);
    int y = 1000, direction = -1;
    wxMouseEvent event(wxEVT_MOTION);
    for (auto _ : state) {
        y += direction;
        // The pointer sweeps a triangle: y falls from 1000 to 960, turns, climbs to 1040 and turns
        // again, one pixel per tick.
        if (y <= 960 || y >= 1040)
            direction = -direction;
        event.SetPosition(wxPoint(0, y));
        knob->OnPseudoMouseMoveControl(event);
        knob->composeNow();
        benchmark::DoNotOptimize(knob->getCanvas());
    }
    state.counters["value"] = knob->getValue();
    frame->Destroy();
    // Destroy() only queues a top-level window; this call deletes it while the background bitmap
    // still exists.
    wxTheApp->ProcessPendingEvents();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_KnobDragTick)->Unit(benchmark::kMicrosecond);

} // namespace
