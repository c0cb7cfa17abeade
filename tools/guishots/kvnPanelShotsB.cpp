// Pictures of the reverb, splitter, merge, tuner, cabinet, levels and
// equaliser panels, each at its factory setting and at a second one, composed
// from the panel's background and its controls' faces. Every knob's,
// slider's and switch's rectangle must differ between the two pictures.
#include "kvnPanelShotsB.h"

#include "II_miscCoreAccess.h"
#include "kwxControl.h"
#include "kwxDirectories.h"
#include "kwxGenericGUI.h"
#include "kwxGuiThreadPost.h"
#include "kwxKnob.h"
#include "kwxModulePanel.h"
#include "kwxPerspectiveButton.h"
#include "kwxPushButton.h"
#include "kwxSlider.h"
#include "utl_splitter_merge.h"
#include "utl_tuner_gui.h"
#include "utl_levels_gui.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <wx/app.h>
#include <wx/frame.h>

namespace {

// Every change to a panel has to pass through here before its picture is taken, as reflections
// wait in a queue until they are asked for.
void pump()
{
    for (int i = 0; i < 6; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        kwxModulePanel::reflectPendingPanels();
    }
}

// The panel as it shows: its background with every control's face over it.
std::unique_ptr<kwxBitmap> compose(kwxModulePanel* panel)
{
    const kwxBitmap* background = panel->getBackground();
    if (background == nullptr)
        return nullptr;
    // The faces are drawn on a copy, so the panel's own background stays clean for the second
    // picture.
    auto shot = kwxBitmap::newCopy(background);
    for (wxWindow* child : panel->GetChildren())
        if (auto* c = dynamic_cast<kwxControl*>(child)) {
            if (!c->IsShown() || !c->composeNow() || c->getCanvas() == nullptr)
                continue;
            shot->normal(c->getCanvas(), c->GetPosition().x, c->GetPosition().y, 1.0f);
        }
    return shot;
}

// Answers false when the file cannot be written, which the caller counts as one failure. Only the
// copy loses its alpha.
bool save(const kwxBitmap& picture, const std::string& path)
{
    wxImage image = const_cast<kwxBitmap&>(picture).cloneToImage();
    if (image.HasAlpha())
        image.ClearAlpha();
    const bool ok = image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

// Knobs, sliders and latching buttons: what a setting shows.
bool shows(wxWindow* child)
{
    if (dynamic_cast<kwxKnob*>(child) != nullptr || dynamic_cast<kwxSlider*>(child) != nullptr)
        return true;
    // The small perspective buttons (enable, mono/stereo) follow the module, not the setting.
    if (dynamic_cast<kwxPerspectiveButton*>(child) != nullptr)
        return false;
    // A button that does not latch has no lasting state to compare. The perspective test has to
    // stay above this line, or a latching button of that kind would be counted here.
    auto* button = dynamic_cast<kwxPushButton*>(child);
    return button != nullptr && button->isSticky();
}

// Prints and counts the controls that look alike in both pictures. Both must have the same size,
// since the rectangles are clipped to the first one only.
int unchangedControls(kwxModulePanel* panel, const kwxBitmap& a, const kwxBitmap& b, const std::string& name)
{
    int same = 0;
    for (wxWindow* child : panel->GetChildren()) {
        if (!shows(child))
            continue;
        // Clipping keeps the pixel reads inside the picture. A control wholly outside it leaves
        // nothing to compare and is reported as unchanged.
        const wxRect r = child->GetRect().Intersect(wxRect(0, 0, a.GetWidth(), a.GetHeight()));
        bool differs = false;
        // GetBottom is the last row inside the rectangle, hence the + 1: for y 10 and height 4 it
        // is 13, and rows 10 to 13 are read. The first difference ends both loops.
        for (int y = r.y; y < r.GetBottom() + 1 && !differs; ++y)
            for (int x = r.x; x < r.GetRight() + 1 && !differs; ++x) {
                unsigned char r1, g1, b1, a1, r2, g2, b2, a2;
                a.getPixel(x, y, r1, g1, b1, a1);
                b.getPixel(x, y, r2, g2, b2, a2);
                // Alpha is read but not compared, in line with the saved files, which have none.
                differs = r1 != r2 || g1 != g2 || b1 != b2;
            }
        if (!differs) {
            std::printf("FAILED %s: control %s looks the same at both settings\n", name.c_str(),
                        static_cast<const char*>(wxXmlResource::FindXRCIDById(child->GetId()).utf8_str()));
            ++same;
        }
    }
    return same;
}

// Plays a sine into the module on one channel, in whole blocks of 512. The length is rounded up: 2
// seconds at 44100 Hz are 88200 samples, which takes 173 blocks or 88576 samples.
void feed(II_miscCoreAccess* core, double hz, double amplitude, double seconds)
{
    const double rate = core->getSampleRate();
    std::vector<float> buffer(512);
    float* channels[1] = {buffer.data()};
    for (long done = 0; done < static_cast<long>(seconds * rate); done += 512) {
        // The block is filled anew each time, as processing may write into it. Counting from done
        // + i carries the phase on, so there is no jump between blocks.
        for (int i = 0; i < 512; ++i)
            buffer[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * double(done + i) / rate));
        core->processSamples32bit(channels, 512, 1);
    }
}

// Finds the button by its resource name and clicks it as a pointer would. A name that is not
// found, or is no push button, clicks nothing.
void clickButton(kwxModulePanel* panel, const char* name)
{
    if (auto* button = dynamic_cast<kwxPushButton*>(panel->FindWindow(XRCID(name)))) {
        wxMouseEvent none(wxEVT_LEFT_DOWN);
        button->OnLDownControl(none);
        button->OnLUpControl(none);
        pump();
    }
}

// One row of the table below: which module to build, which panel of the chain to picture and how
// to reach its second setting.
struct Shot
{
    const char* name;    // file stem
    const char* module;  // stock identifier; "split" for the split chain
    int position;        // the panel's module in the chain
    const char* second;  // stem of the second picture
    // Left empty when the factory picture is all that is wanted; second is then unused.
    std::function<void(II_miscCoreAccess*, kwxModulePanel*)> change;
};

} // namespace

int kvnShootPanelsB(KvnNative_lxpr<float, 0>& engine, const std::string& out)
{
    // Built when the function runs, not at load time, because the shared directory is set at
    // startup. The lambda that uses it keeps its own copy.
    const wxString abs = g_sharedDirectory + "/impulses/Default 4x12.ewav";
    const Shot shots[] = {
        {"panel-reverb_2", "reverb_2", 0, "second",
         [](II_miscCoreAccess* c, kwxModulePanel*) {
             c->paramToCore(24, 2000.0f);
             c->paramToCore(162, 40.0f);
             c->paramToCore(140, 20.0f);
             c->paramToCore(144, 8.0f);
             c->paramToCore(168, 1.0f);
         }},
        {"panel-utl_splitter_a", "split", 0, "", nullptr},
        {"panel-utl_splitter_b", "split", 1, "", nullptr},
        {"panel-utl_splitter_merge", "split", 2, "second",
         [](II_miscCoreAccess* c, kwxModulePanel*) {
             c->paramToCore(230, 15.0f);
             c->paramToCore(231, 85.0f);
             c->paramToCore(141, 30.0f);
             c->paramToCore(19, true);
         }},
        {"panel-utl_tuner", "utl_tuner", 0, "note",
         [](II_miscCoreAccess* c, kwxModulePanel* p) {
             c->paramToCore(177, 432.0f);
             c->paramToCore(19, true);
             auto* tuner = dynamic_cast<utl_tuner_gui*>(p);
             // The frequency is 110 * 2^(8/1200), about 110.51 Hz. The two seconds of sound are
             // processed in full before the ticks, which are called by hand so that the display
             // follows the result.
             feed(c, 110.0 * std::pow(2.0, 8.0 / 1200.0), 0.5, 2.0); // A 2, 8 cents sharp
             for (int i = 0; i < 6 && tuner != nullptr; ++i)
                 tuner->tick();
         }},
        {"panel-convolver", "convolver", 0, "absolute",
         [abs](II_miscCoreAccess* c, kwxModulePanel*) {
             c->paramToCore(118, false);
             c->paramToCore(116, abs);
             c->paramToCore(117, true);
             c->paramToCore(119, true);
             c->paramToCore(150, 6.0f);
             c->paramToCore(152, -4.0f);
             c->paramToCore(173, 5.0f);
             c->paramToCore(174, 7.0f);
         }},
        {"panel-utl_levels", "utl_levels", 0, "learn",
         [](II_miscCoreAccess* c, kwxModulePanel* p) {
             auto* levels = dynamic_cast<utl_levels_gui*>(p);
             // The button is pressed before the sound is fed, so that the signal arrives while
             // learning is on; the ticks then bring the display up to date.
             clickButton(p, "IDS_LEARN");
             feed(c, 220.0, 0.25, 0.3);
             for (int i = 0; i < 3 && levels != nullptr; ++i)
                 levels->tick();
         }},
        {"panel-fx_gr8", "fx_gr8", 0, "curve",
         [](II_miscCoreAccess* c, kwxModulePanel*) {
             // The two lists run in parallel: parameter 12 gets 6, 16 gets 4 and so on to 102,
             // which gets 8. Both need eight entries in the same order.
             const int ids[] = {12, 16, 65, 78, 84, 90, 96, 102};
             const float gains[] = {6, 4, 2, -3, -6, -2, 3, 8};
             for (int b = 0; b < 8; ++b)
                 c->paramToCore(ids[b], gains[b]);
         }},
    };
    int failures = 0;
    for (const Shot& s : shots) {
        kwxTextFile* options = engine.openOptionsFile(true);
        engine.setPref(options, "unit_height", 8u);
        engine.closeOptionsFile(options);
        engine.loadProgram(5); // the empty program
        if (std::string(s.module) == "split") {
            // Only the merge is injected, yet the table asks for panels at positions 0, 1 and 2.
            // It relies on the injection bringing the two splitters into the chain ahead of the
            // merge.
            auto* merge = utl_splitter_merge<float, 0>::allocator(&engine);
            merge->postCtor();
            // Held until the end of this branch, so the chain changes under the lock and the GUI
            // is created after its release.
            wxCriticalSectionLocker lock(*engine.getCriticalSectionGUI());
            auto& chain = const_cast<KvnNative_lxpr<float, 0>::ModuleChain&>(engine.getModuleChain());
            engine.injectModuleCoreInList(merge, chain, 0, *engine.getAutoParamList());
        } else {
            std::string id = s.module;
            engine.insertModuleLast(engine.findFirstFromStock(id.data()));
        }
        auto* frame = new wxFrame(nullptr, wxID_ANY, "panel", wxDefaultPosition, wxSize(800, 620));
        frame->Show();
        kwxGenericGUI* gui = engine.createGUI(frame);
        pump();
        // A chain shorter than expected gives a null core, then a null panel, and ends as a
        // reported failure instead of a read past the end.
        II_miscCoreAccess* core = engine.getModuleChain().size() > static_cast<std::size_t>(s.position)
                                      ? engine.getModuleChain()[static_cast<std::size_t>(s.position)]
                                      : nullptr;
        kwxModulePanel* panel = core != nullptr ? engine.getModuleGUI(s.position, gui) : nullptr;
        if (panel != nullptr)
            panel->setUpPanel();
        pump();
        std::unique_ptr<kwxBitmap> factory = panel != nullptr ? compose(panel) : nullptr;
        if (factory == nullptr) {
            std::printf("FAILED %s: no panel\n", s.name);
            ++failures;
        } else {
            failures += save(*factory, out + "/" + s.name + "-factory.png") ? 0 : 1;
            if (s.change) {
                // The change goes to the core, not to the controls. Reflecting and pumping must
                // follow before composing, or the second picture could still show the old setting.
                s.change(core, panel);
                panel->reflectPresetOnGUI(true);
                pump();
                std::unique_ptr<kwxBitmap> second = compose(panel);
                failures += save(*second, out + "/" + s.name + "-" + s.second + ".png") ? 0 : 1;
                failures += unchangedControls(panel, *factory, *second, s.name);
            }
        }
        // Same order for every row, also after a failure: first the GUI, then its frame, then a
        // pump to carry out the deletion before the next row.
        engine.OnDestroyGUI();
        frame->Destroy();
        pump();
    }
    return failures;
}
