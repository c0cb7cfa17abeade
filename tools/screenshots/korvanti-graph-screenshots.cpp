// korvanti-graph-screenshots: opens the graph windows and writes what they
// show as PNG files, composed from the graph's own face (and the dialog's
// background), never read back from the screen: a graph with two axes,
// annotations and a rubber band; the Bode window of a one-pole low-pass at
// 1 kHz measured through the probe logger; the multiple-Bode presenter's plot
// in each display mode with a simulator curve (from a text export written
// here). Then checks what a person would see at once: the picture is not
// blank, every text lies inside the graph and no two texts overlap.
//
//     korvanti-graph-screenshots <data folder> <output folder>
//
// Exit status 0 when every check holds, 1 when one fails, 77 without a display.
#include "kwxAtomicWrite.h"
#include "kwxAutoGraph.h"
#include "kwxBodeWindows.h"
#include "kwxDirectories.h"
#include "kwxGraph.h"
#include "kwxGtkFrame.h"
#include "kwxGuiWait.h"
#include "kwxMultipleBodePresenter.h"
#include "kwxSlider.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <wx/panel.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

class ShotApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

bool writePng(kwxBitmap& picture, const wxString& path)
{
    const wxImage image = picture.cloneToImage();
    wxMemoryOutputStream out;
    if (!image.IsOk() || !image.SaveFile(out, wxBITMAP_TYPE_PNG))
        return false;
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return kwxAtomicWrite(path, bytes.data(), bytes.size());
}

// The dotted outline of a rubber band, one pixel on, one off.
void dottedRectangle(kwxBitmap& picture, const wxRect& r, const wxColour& colour)
{
    auto dot = [&](int x, int y, int k) {
        if (k % 2 == 0)
            picture.setPixel(x, y, colour);
    };
    for (int x = r.x; x <= r.GetRight(); ++x) {
        dot(x, r.y, x - r.x);
        dot(x, r.GetBottom(), x - r.x);
    }
    for (int y = r.y; y <= r.GetBottom(); ++y) {
        dot(r.x, y, y - r.y);
        dot(r.GetRight(), y, y - r.y);
    }
}

// The picture of a window holding a graph: its background and the graph's face.
void composeAround(kwxBitmap& picture, wxWindow* window, kwxGraph* graph)
{
    const wxSize size = window->GetClientSize();
    picture.create(size.x, size.y);
    picture.set(window->GetBackgroundColour(), true);
    if (graph->composeNow()) {
        const wxPoint at = window->ScreenToClient(graph->ClientToScreen(wxPoint(0, 0)));
        picture.normal(graph->getCanvas(), at.x, at.y, 1.0f);
    }
}

std::vector<std::string> check(const std::string& name, const kwxBitmap& picture, kwxGraph* graph)
{
    std::vector<std::string> failures;
    std::set<unsigned> colours;
    double sum = 0, sum2 = 0;
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = picture.at(x, y);
            colours.insert((p[1] << 16) | (p[2] << 8) | p[3]);
            const double l = 0.3 * p[1] + 0.59 * p[2] + 0.11 * p[3];
            sum += l;
            sum2 += l * l;
        }
    const double n = static_cast<double>(w) * h;
    const double deviation = n > 0 ? std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n))) : 0.0;
    if (colours.size() < 200 || deviation < 8.0)
        failures.push_back(name + ": looks blank");
    const wxRect inside(wxPoint(0, 0), wxSize(graph->getWidth(), graph->getHeight()));
    const auto& texts = graph->drawnTexts();
    if (texts.empty())
        failures.push_back(name + ": no texts");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!inside.Contains(texts[i].second))
            failures.push_back(name + ": \"" + texts[i].first.utf8_string() + "\" lies outside the graph");
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (texts[i].second.Intersects(texts[j].second))
                failures.push_back(name + ": \"" + texts[i].first.utf8_string() + "\" overlaps \"" +
                                   texts[j].first.utf8_string() + "\"");
    }
    return failures;
}

int g_failed = 0;

void finish(const std::string& name, kwxBitmap& picture, kwxGraph* graph, const wxString& out)
{
    if (!writePng(picture, out + "/" + name + ".png")) {
        std::fprintf(stderr, "korvanti-graph-screenshots: cannot write %s\n", name.c_str());
        ++g_failed;
    }
    for (const std::string& f : check(name, picture, graph)) {
        std::fprintf(stderr, "FAIL %s\n", f.c_str());
        ++g_failed;
    }
    std::printf("%s.png: %d x %d, %zu texts\n", name.c_str(), picture.GetWidth(), picture.GetHeight(),
                graph->drawnTexts().size());
}

// A resonant second-order low-pass at 2 kHz, Q 3: magnitude (dB) and phase.
std::complex<double> resonant(double f)
{
    const double s = f / 2000.0;
    return 1.0 / std::complex<double>(1.0 - s * s, s / 3.0);
}

void twoAxesShot(const wxString& out)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Graph", wxPoint(20, 20));
    auto* panel = new wxPanel(frame);
    frame->SetClientSize(680, 470);
    panel->SetSize(frame->GetClientSize());
    auto* g = new kwxGraph(panel, wxID_ANY, wxPoint(20, 20), wxSize(640, 430), wxNO_BORDER);
    g->setBitmapPath("skins");
    g->setType(1);
    const int n = 4096;
    std::vector<float> magnitude(n), phase(n);
    for (int k = 0; k < n; ++k) {
        const std::complex<double> h = resonant(k * 20000.0 / n);
        magnitude[static_cast<std::size_t>(k)] = static_cast<float>(20.0 * std::log10(std::abs(h)));
        phase[static_cast<std::size_t>(k)] = static_cast<float>(std::arg(h));
    }
    for (int i = 0; i < 2; ++i) {
        g->xMin[i] = 0.0f;
        g->xMax[i] = 20000.0f;
        g->alinearityX[i] = 4.0f;
    }
    // Room above the plot for two annotation rows clear of the axis labels;
    // a plot area 310 high gets 16 grid intervals: 5 dB and 0.25 rad.
    g->marginY[0] = g->marginY[1] = 60;
    g->yMin[0] = -60.0f;
    g->yMax[0] = 20.0f;
    g->yMin[1] = -3.5f;
    g->yMax[1] = 0.5f;
    g->setUnitX("Hz", 0);
    g->setUnitY("dB", 0);
    g->setUnitY("Radians", 1);
    g->setColor(wxColour(160, 80, 80), 1);
    g->setData(magnitude.data(), n, REFRESH_NONE, 0, *wxBLACK, 0);
    g->setData(phase.data(), n, REFRESH_NONE, 1, wxColour(170, 50, 50), 1);
    const float peakDb = static_cast<float>(20.0 * std::log10(std::abs(resonant(1958.0))));
    g->annotate(1958.0f, peakDb, wxString::Format("Peak %.1f dB at 1.96 kHz", peakDb), false, 0);
    g->annotate(2000.0f, static_cast<float>(-kPi / 2), "Phase -90 degrees at 2 kHz", false, 1);
    g->refresh(REFRESH_LATER);
    frame->Show();
    kwxWaitPainted(frame); // laid out at its size on the screen
    // A zoom drag in progress, around the resonance.
    g->pressAt(150, 110);
    g->dragTo(330, 240);
    kwxBitmap picture;
    composeAround(picture, panel, g);
    int x, y, w, h;
    if (g->rubberBand(&x, &y, &w, &h))
        dottedRectangle(picture, wxRect(20 + x, 20 + y, w + 1, h + 1), wxColour(127, 100, 90));
    finish("graph-two-axes", picture, g, out);
    frame->Destroy();
    kwxSettle();
}

// Runs body inside the next modal loop of a dialog of type T, then closes it.
template <typename T>
void whenShown(std::function<void(T*)> body)
{
    wxTheApp->CallAfter([body] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<T*>(w); d != nullptr && d->IsModal()) {
                kwxWaitPainted(d); // laid out at its size on the screen
                body(d);
                d->Close();
                return;
            }
    });
}

// The reference and the output of a one-pole low-pass at 1 kHz, probed.
void probeLowPass(kwxBodeFlogger<double, 1>& logger, int n)
{
    logger.setupSweep(n);
    const double a = std::exp(-2.0 * kPi * 1000.0 / 44100.0);
    double y1 = 0.0;
    for (int s = 0; s < 8192 + n; ++s) {
        double x = 0.0;
        logger.probe_line(x, true, -1, nullptr);
        double y = y1 = (1.0 - a) * x + a * y1;
        logger.probe_line(y, true, 120, const_cast<char*>("low-pass"));
    }
}

void bodeShot(const wxString& out)
{
    kwxBodeFlogger<double, 1> logger;
    probeLowPass(logger, 32768);
    kwxBodeWindows windows(nullptr);
    whenShown<kwxAutoGraph>([&](kwxAutoGraph* d) {
        kwxBitmap picture;
        composeAround(picture, d, d->graph);
        finish("bode-lowpass-1k", picture, d->graph, out);
    });
    logger.displayPlot(&windows, 44100.0f, "Bode (frequency response)");
}

// A simulator's export of an RC low-pass at 1.2 kHz and 1.6 kHz (two runs).
wxString writeSimulatorFixture(const wxString& out)
{
    std::string text = "Freq.\tV(out)\n";
    const double corners[2] = {1200.0, 1600.0};
    for (int run = 0; run < 2; ++run) {
        text += "Step Information: R1=" + std::string(run == 0 ? "1.33k" : "1k") + "  (Run: " +
                std::to_string(run + 1) + "/2)\n";
        for (int k = 0; k <= 400; ++k) {
            const double f = std::pow(10.0, 1.0 + 3.4 * k / 400.0);
            const std::complex<double> h = 1.0 / std::complex<double>(1.0, f / corners[run]);
            char line[128];
            std::snprintf(line, sizeof line, "%.6e\t(%.6fdB,%.6f\xc2\xb0)\n", f, 20.0 * std::log10(std::abs(h)),
                          std::arg(h) * 180.0 / kPi);
            text += line;
        }
    }
    const wxString path = out + "/simulator-rc-lowpass.txt";
    kwxAtomicWrite(path, text.data(), text.size());
    return path;
}

// The whole dialog: its toolkit controls have no bitmaps of their own, so
// they are read back from the display; the graph is laid over from its face.
void windowShot(wxWindow* window, kwxGraph* graph, const std::string& name, const wxString& out)
{
    kwxBitmap picture(kwxShownPicture(window));
    if (graph->composeNow()) {
        const wxPoint at = window->ScreenToClient(graph->ClientToScreen(wxPoint(0, 0)));
        picture.normal(graph->getCanvas(), at.x, at.y, 1.0f);
    }
    finish(name, picture, graph, out);
}

void presenterShots(const wxString& out)
{
    kwxBodeResetRememberedSettings();
    kwxBodeFlogger<double, 1> logger;
    probeLowPass(logger, 32768);
    const wxString fixture = writeSimulatorFixture(out);
    auto* presenter = new kwxMultipleBodePresenter(nullptr, wxID_ANY, "Multiple Bode");
    std::vector<kwxBodeProbeBlock> blocks;
    for (const FLOGGER_PROBE<double>* p : logger.probes)
        blocks.push_back({p->completed.data, static_cast<int>(p->completed.size), kwxBodeProbeLabel(p->line, p->name)});
    kwxBodeWindows::fill(*presenter, blocks, {fixture}, 44100.0f);
    presenter->testChoice->SetSelection(1);
    presenter->overlayChoice->SetSelection(0);
    presenter->smoothBox->SetValue(true);
    presenter->Show();
    kwxWaitPainted(presenter);
    const char* names[3] = {"presenter-mode0-sum", "presenter-mode1-ratio", "presenter-mode2-filter"};
    for (int mode = 0; mode < 3; ++mode) {
        presenter->setDisplayMode(mode);
        if (mode == 2) {
            // A high shelf of +1.5 dB at 1.4 kHz over the difference.
            presenter->typeChoices[0]->SetSelection(4);
            for (int k = 0; k < kwxBodeSliderCount; ++k) {
                if (kwxBodeSliders[k].id == 10009)
                    presenter->sliders[k]->setValue(1400.0f);
                if (kwxBodeSliders[k].id == 10032)
                    presenter->sliders[k]->setValue(1.5f);
            }
        }
        if (!presenter->updateBode()) {
            std::fprintf(stderr, "FAIL %s: no update\n", names[mode]);
            ++g_failed;
            continue;
        }
        kwxSettle(); // what the update refreshed
        kwxBitmap picture;
        picture.create(presenter->graph->GetSize().x, presenter->graph->GetSize().y);
        if (presenter->graph->composeNow())
            picture.copyDirect(presenter->graph->getCanvas());
        finish(names[mode], picture, presenter->graph, out);
        if (mode == 2)
            windowShot(presenter, presenter->graph, "presenter-window", out);
    }
    presenter->Destroy();
    kwxSettle();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvanti-graph-screenshots <data folder> <output folder>\n");
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("korvanti-graph-screenshots: no display, nothing to show (run under xvfb-run)\n");
        return 77;
    }
    wxApp::SetInstance(new ShotApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) {
        std::printf("korvanti-graph-screenshots: the display cannot be opened\n");
        return 77;
    }
    kwxStillGtkAnimations(); // pictures of controls at rest, never half way
    g_resourceDirectory = wxString::FromUTF8(argv[1]);
    const wxString out = wxString::FromUTF8(argv[2]);
    wxFileName::Mkdir(out, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    twoAxesShot(out);
    bodeShot(out);
    presenterShots(out);
    wxEntryCleanup();
    return g_failed == 0 ? 0 : 1;
}
