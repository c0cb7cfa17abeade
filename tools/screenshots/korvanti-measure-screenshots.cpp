// korvanti-measure-screenshots: opens the measurement dialogs on real product
// modules and writes what they show as PNG files: the cabinet's frequency
// response and impulse-response dialog, the amplifier's harmonic distortion at
// 0 and 16 dB, the overdrive on the oscilloscope, the compressor's transient,
// one tube stage on the oscilloscope, and the frequency response with the
// alinearity slider at 1 and at 12. The dialog's toolkit controls are read
// back from the display; the graph and the slider are laid over them from
// their own faces. Then checks what a person would see at once: the picture
// is not blank, every text of the graph lies inside it and no two overlap.
//
//     korvanti-measure-screenshots <data folder> <output folder>
//
// Exit status 0 when every check holds, 1 when one fails, 77 without a display.
#include "TweakModuleFrequencyResponse.h"
#include "TweakModuleIR.h"
#include "TweakModuleOscilloscope.h"
#include "TweakModuleThdAnalysis.h"
#include "TweakModuleTransient.h"
#include "kwxGraph.h"
#include "kwxGtkFrame.h"
#include "kwxGuiWait.h"
#include "kwxMeasureDialogKit.h"
#include "kwxSlider.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

class ShotApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

int g_failed = 0;

// The dialog as shown: its client area from the display, then the skinned
// controls' own faces over it.
wxImage compose(wxDialog* dialog)
{
    dialog->Show();
    kwxBitmap picture(kwxShownPicture(dialog));
    for (wxWindow* child : dialog->GetChildren())
        if (auto* control = dynamic_cast<kwxControl*>(child); control != nullptr && control->composeNow())
            picture.normal(control->getCanvas(), child->GetPosition().x, child->GetPosition().y, 1.0f);
    wxImage image = picture.cloneToImage();
    if (image.HasAlpha())
        image.ClearAlpha();
    return image;
}

std::vector<std::string> check(const std::string& name, const wxImage& image, kwxGraph* graph)
{
    std::vector<std::string> failures;
    std::set<unsigned> colours;
    double sum = 0, sum2 = 0;
    const unsigned char* p = image.GetData();
    const long n = static_cast<long>(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < n; ++i, p += 3) {
        colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
        const double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
        sum += l;
        sum2 += l * l;
    }
    const double deviation = n > 0 ? std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n))) : 0.0;
    if (colours.size() < 100 || deviation < 8.0)
        failures.push_back(name + ": looks blank");
    const wxRect inside(wxPoint(0, 0), wxSize(graph->getWidth(), graph->getHeight()));
    const auto& texts = graph->drawnTexts();
    if (texts.empty())
        failures.push_back(name + ": the graph shows no texts");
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

void shoot(const std::string& name, wxDialog* dialog, kwxGraph* graph, const wxString& out)
{
    const wxImage image = compose(dialog);
    const wxString path = out + "/" + wxString::FromUTF8(name.c_str()) + ".png";
    if (!image.IsOk() || !image.SaveFile(path, wxBITMAP_TYPE_PNG)) {
        std::fprintf(stderr, "korvanti-measure-screenshots: cannot write %s\n", name.c_str());
        ++g_failed;
    }
    for (const std::string& f : check(name, image, graph)) {
        std::fprintf(stderr, "FAIL %s\n", f.c_str());
        ++g_failed;
    }
    std::printf("%s.png: %d x %d, %zu texts\n", name.c_str(), image.GetWidth(), image.GetHeight(),
                graph->drawnTexts().size());
    dialog->Hide();
    kwxSettle();
}

void shots(const wxString& out)
{
    kwxMeasureRealModule cabinet("convolver");
    kwxMeasureRealModule amp("amp_tarvexGlowcrest");
    kwxMeasureRealModule drive("ped_overdrive");
    kwxMeasureRealModule compressor("compressor_simple");

    {
        TweakModuleFrequencyResponse d(nullptr);
        d.set(cabinet.get());
        shoot("measure-cabinet-response", &d, d.getGraph(), out);
    }
    {
        TweakModuleIR d(nullptr);
        d.set(cabinet.get());
        shoot("measure-cabinet-ir", &d, d.getGraph(), out);
    }
    for (float db : {0.0f, 16.0f}) {
        g_thdDb = db;
        TweakModuleThdAnalysis d(nullptr);
        d.set(amp.get());
        shoot(db == 0.0f ? "measure-amp-distortion-0db" : "measure-amp-distortion-16db", &d, d.getGraph(), out);
    }
    {
        TweakModuleOscilloscope d(nullptr);
        d.set(drive.get());
        shoot("measure-overdrive-scope", &d, d.getGraph(), out);
    }
    {
        TweakModuleTransient d(nullptr);
        d.set(compressor.get());
        shoot("measure-compressor-transient", &d, d.getGraph(), out);
    }
    {
        TUBE_SET set;
        kwxcTube3<float, 0>::loadTemplate(15, set);
        kwxcTube3<float, 0> stage;
        stage.setup(44100.0f, &set);
        kwxScopeStatics::g_oscDb = 12.0f;
        TweakModuleOscilloscope d(nullptr, wxID_ANY, "Sine wave response");
        d.set(amp.get(), &stage);
        shoot("measure-tube-scope", &d, d.getGraph(), out);
        kwxScopeStatics::g_oscDb = 0.0f;
    }
    for (float a : {1.0f, 12.0f}) {
        g_TweakFanalyzerAlinearity = a;
        TweakModuleFrequencyResponse d(nullptr);
        d.set(cabinet.get());
        shoot(a == 1.0f ? "measure-slider-1" : "measure-slider-12", &d, d.getGraph(), out);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvanti-measure-screenshots <data folder> <output folder>\n");
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("korvanti-measure-screenshots: no display, nothing to show (run under xvfb-run)\n");
        return 77;
    }
    wxApp::SetInstance(new ShotApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) {
        std::printf("korvanti-measure-screenshots: the display cannot be opened\n");
        return 77;
    }
    kwxStillGtkAnimations(); // pictures of controls at rest, never half way
    kwxMeasureUseDataTree(argv[1]);
    const wxString out = wxString::FromUTF8(argv[2]);
    wxFileName::Mkdir(out, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    shots(out);
    wxEntryCleanup();
    return g_failed == 0 ? 0 : 1;
}
