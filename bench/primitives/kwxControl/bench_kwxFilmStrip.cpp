// A film-strip drag composition of a 64 x 64 frame (the background patch,
// the per-type background and the two-frame blend, as a paint after a drag
// tick does it), and setting up one popup menu level of twelve items.
// Needs a display (run under xvfb-run). Goals: 0.1 ms and 5 ms.
#include "kwxControlTestSupport.h"
#include "kwxFilmStripControl.h"
#include "kwxPopupMenu.h"

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <cstdio>
#include <filesystem>

namespace {

// The first call starts the toolkit and later calls return the same outcome, so the benchmarks can
// run in any order or alone. On false they report an error and time nothing.
bool gui()
{
    static const bool up = kwxcontroltest::startGui("bench_kwxFilmStrip", [](const wxString&, int, const wxString&,
                                                                              const wxString& cond, const wxString&) {
        std::fprintf(stderr, "wx assert: %s\n", static_cast<const char*>(cond.utf8_str()));
    });
    return up;
}

void writeImages(const wxString& root)
{
    wxFileName::Mkdir(root + "/skins", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Sixty-four frames of 64 x 64, one below the other.
    wxImage strip(64, 64 * 64);
    strip.SetAlpha();
    for (int y = 0; y < strip.GetHeight(); ++y)
        for (int x = 0; x < 64; ++x) {
            // Red follows the column and green the frame, from 0 to 252 in steps of 4, so
            // neighbouring frames differ and a blend of two has something to mix.
            strip.SetRGB(x, y, (x * 4) & 255, (y / 64) * 4, 128);
            // An opaque disc in the middle of each frame, clear outside: the limit 900 is 30
            // squared, and y % 64 starts the disc afresh in each frame.
            strip.SetAlpha(x, y, ((x - 32) * (x - 32) + (y % 64 - 32) * (y % 64 - 32)) < 900 ? 255 : 0);
        }
    strip.SaveFile(root + "/skins/filmstrip_50.png", wxBITMAP_TYPE_PNG);
    wxImage back(64, 64);
    back.SetRGB(wxRect(0, 0, 64, 64), 30, 30, 30);
    // Creates the alpha channel; without it GetAlpha below would return null.
    back.SetAlpha();
    // Alpha runs from 0 to 199, so no pixel of this background is fully opaque.
    for (int i = 0; i < 64 * 64; ++i)
        back.GetAlpha()[i] = static_cast<unsigned char>(i % 200);
    back.SaveFile(root + "/skins/filmstrip_50_b.png", wxBITMAP_TYPE_PNG);
}

void BM_FilmStripDragComposition(benchmark::State& state)
{
    if (!gui()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string root = (std::filesystem::temp_directory_path() / "bench-kwxfilmstrip").string();
    g_resourceDirectory = wxString::FromUTF8(root);
    writeImages(g_resourceDirectory);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0));
    frame->SetClientSize(750, 200);
    auto* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(750, 200));
    kwxBitmap background(750, 200);
    background.set(wxColour(40, 42, 46), true);
    kwxBitmap* backgroundPointer = &background;
    auto* strip = new kwxFilmStripControl(panel, wxID_ANY, wxPoint(100, 60), wxSize(64, 64));
    strip->setMin(0.0f);
    strip->setMax(1.0f);
    strip->setBitmapPath("skins");
    strip->setType(50);
    strip->setParentBitmap(&backgroundPointer);
    // One composition before the timing, so that work done only the first time is not counted.
    strip->composeNow();
    float v = 0.0f, step = 0.013f;
    for (auto _ : state) {
        // The value swings between the ends: 77 steps of 0.013 take it from 0 to 1.001, where the
        // step changes sign. Two iterations in a row thus never set the same value.
        v += step;
        if (v <= 0.0f || v >= 1.0f)
            step = -step;
        strip->setValue(v);
        strip->refreshControl(false);
        // Called directly, since no event loop runs here to deliver a paint.
        strip->composeNow();
        benchmark::DoNotOptimize(strip->getCanvas());
    }
    frame->Destroy();
    // With an error code a failed removal does not throw.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_FilmStripDragComposition)->Unit(benchmark::kMicrosecond);

void BM_PopupLevelSetup12(benchmark::State& state)
{
    if (!gui()) {
        state.SkipWithError("no display");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0));
    frame->SetClientSize(400, 300);
    frame->Show();
    for (auto _ : state) {
        // Filling the menu with its twelve entries is part of the measured time, as is creating
        // the popup.
        auto* menu = new wxMenu;
        for (int i = 0; i < 12; ++i)
            menu->Append(8000 + i, wxString::Format("Menu entry number %d", i));
        auto* popup = new kwxPopupMenu;
        popup->Setup(frame, frame, menu);
        benchmark::DoNotOptimize(popup->normalFace());
        // Closing is not part of the setup, so the clock stops for it. The idle pass lets deferred
        // work finish before the next popup, as no event loop does so here.
        state.PauseTiming();
        popup->closeParentMenu();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_PopupLevelSetup12)->Unit(benchmark::kMillisecond);

} // namespace
