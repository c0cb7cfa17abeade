// Speed goals of the skinned controls: a slider drag step on a 200 x 24 face
// (value, event, composition) within 0.2 ms; a push-button press with its
// composition within 0.1 ms; the first paint of a 128-item list (a full bank)
// within 16 ms, one frame. Needs a display (run under xvfb-run).
#include "kwxDirectories.h"
#include "kwxDropDown.h"
#include "kwxPushButton.h"
#include "kwxSkinTestImages.h"
#include "kwxSlider.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace kwxskintest;

namespace {

wxPanel* g_panel = nullptr;
wxPanel* g_hidden = nullptr;

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

void BM_SliderDragStep(benchmark::State& state)
{
    auto* s = new kwxSlider(g_panel, wxID_ANY, wxPoint(10, 10), wxSize(200, 24));
    s->setVertical(false);
    s->setLog(6.0f);
    s->setMin(1.0f);
    s->setMax(20000.0f);
    s->setLabel("Frequency");
    s->setValuePrintf("%.02f Hz");
    s->setBitmapPath("skins");
    s->setType(0);
    s->composeNow();
    int x = 10;
    for (auto _ : state) {
        x = x >= 190 ? 10 : x + 3;
        s->dragTo(x, 18);
        benchmark::DoNotOptimize(s->composeNow());
    }
    s->Destroy();
}
BENCHMARK(BM_SliderDragStep)->Unit(benchmark::kMicrosecond);

// The press and the composition of the new face; state.range(0) = 1 also
// paints it on a shown window (the toolkit's blit and the display's round trip).
void BM_PushButtonPressComposition(benchmark::State& state)
{
    // The released image only: both faces are rebuilt at every composition.
    auto* b = new kwxPushButton(state.range(0) != 0 ? g_panel : g_hidden, wxID_ANY, wxPoint(10, 50), wxSize(48, 20));
    b->setBitmapPath("skins");
    b->setType(22);
    b->composeNow();
    bool on = false;
    for (auto _ : state) {
        on = !on;
        b->press(on, false);
        benchmark::DoNotOptimize(b->composeNow());
    }
    b->Destroy();
}
BENCHMARK(BM_PushButtonPressComposition)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ListFirstPaint128(benchmark::State& state)
{
    auto* d = new kwxDropDown(g_panel, wxID_ANY, wxPoint(10, 100), wxSize(256, 24));
    d->setBitmapPath("skins");
    d->setType(1);
    d->setDisplayExtra(true);
    for (int i = 0; i < 128; ++i)
        d->AppendRegular(wxString::Format("Program %03d", i + 1), i, i == 64);
    for (auto _ : state) {
        auto* list = new kwxDropDownExpanded2;
        list->Setup(d);
        std::unique_ptr<kwxBitmap> frame = list->composeFrame();
        wxImage image = frame->cloneToImage();
        wxBitmap shown(image, 32);
        benchmark::DoNotOptimize(shown.IsOk());
        state.PauseTiming();
        list->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
    d->Destroy();
}
BENCHMARK(BM_ListFirstPaint128)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("bench_kwxSkinnedControls: no display, nothing measured\n");
        return 0;
    }
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    const wxString root = wxString::Format("/tmp/i26bench%d", static_cast<int>(getpid()));
    g_resourceDirectory = root;
    writeBlock(root + "/skins/slider_0_h_top.png", 14, 12, kRed);
    writeBlock(root + "/skins/slider_0_h_bottom.png", 14, 12, kBlue);
    writeBlock(root + "/skins/pushbutton_off_22.png", 48, 20, kGreen);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(400, 300));
    g_panel = new wxPanel(frame);
    g_hidden = new wxPanel(frame);
    g_hidden->Hide();
    frame->Show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    frame->Destroy();
    wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
    wxEntryCleanup();
    return 0;
}
