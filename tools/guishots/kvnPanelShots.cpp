// Pictures of every product module panel at its factory settings and at a
// second setting (each knob 0.4 of its travel away from where it stood, each
// switch flipped, each radio set moved on), composed from the panel's
// background and its controls' faces. Checks what a person would see at once:
// controls inside their panel and clear of one another, and every knob and
// switch looking different in the two pictures.
#include "kvnPanelShots.h"

#include "KvnNative_lxpr.h"
#include "kvnPanelTable.h"
#include "kwxControl.h"
#include "kwxGenericGUI.h"
#include "kwxKnob.h"
#include "kwxModulePanel.h"
#include "kwxPushButton.h"
#include "kwxTextFile.h"
#include "kwxcModuleCore.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/frame.h>

namespace {

using Engine = KvnNative_lxpr<float, 0>;

// No main loop runs, so events, idle work and the panels' pending reflections are driven by hand
// here. Call it after creating, changing or destroying windows and before relying on the outcome.
void pump()
{
    for (int i = 0; i < 6; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        kwxModulePanel::reflectPendingPanels();
    }
}

// Hidden controls are left out, so they are neither drawn nor checked. The list is a snapshot: a
// click may show or hide controls, which is why secondSetting asks for it again before each pass.
std::vector<kwxControl*> controlsOf(kwxModulePanel* panel)
{
    std::vector<kwxControl*> out;
    for (wxWindow* child : panel->GetChildren())
        if (auto* c = dynamic_cast<kwxControl*>(child))
            if (c->IsShown())
                out.push_back(c);
    return out;
}

// The panel's picture with its controls' faces over it.
std::unique_ptr<kwxBitmap> compose(kwxModulePanel* panel)
{
    const kwxBitmap* back = panel->getShownPicture();
    if (back == nullptr)
        return nullptr;
    auto shot = std::make_unique<kwxBitmap>(back->GetWidth(), back->GetHeight());
    shot->copyDirect(back);
    for (kwxControl* c : controlsOf(panel)) {
        // A control without a face leaves plain background in the picture. A knob skipped in both
        // pictures is then reported as looking the same.
        if (!c->composeNow() || c->getCanvas() == nullptr)
            continue;
        const wxPoint at = c->GetPosition();
        shot->normal(c->getCanvas(), at.x, at.y, 1.0f);
    }
    return shot;
}

bool save(const kwxBitmap& picture, const std::string& path)
{
    // The const_cast serves only the call to cloneToImage; the alpha is cleared on the copy.
    // Unlike the save of the main tool, this one does not reject a picture of one colour.
    wxImage image = const_cast<kwxBitmap&>(picture).cloneToImage();
    if (image.HasAlpha())
        image.ClearAlpha();
    const bool ok = image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

// Compares all four bytes of each pixel, so a change in alpha alone counts as a difference. The
// first difference ends the search, and an empty rectangle counts as the same.
bool samePixels(const kwxBitmap& a, const kwxBitmap& b, const wxRect& r)
{
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (std::memcmp(const_cast<kwxBitmap&>(a).at(x, y), const_cast<kwxBitmap&>(b).at(x, y), 4) != 0)
                return false;
    return true;
}

bool isKnob(kwxControl* c)
{
    return dynamic_cast<kwxKnob*>(c) != nullptr;
}

void fireKnob(kwxModulePanel* panel, kwxControl* knob)
{
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, knob->GetId(), static_cast<int>(knob->getStoredValue()), 0);
    event.SetEventObject(knob);
    panel->GetEventHandler()->ProcessEvent(event);
}

// A click on a latching button, as the pointer makes it.
void clickButton(kwxPushButton* button)
{
    // One event object serves both press and release, with its position left at the default. The
    // pump lets the consequences arrive before the next control is touched.
    wxMouseEvent none(wxEVT_LEFT_DOWN);
    button->OnLDownControl(none);
    button->OnLUpControl(none);
    pump();
}

// Switches first (they may change what the knobs show), then every knob
// 0.4 of its travel away from its factory place.
void secondSetting(kwxModulePanel* panel, const std::map<kwxControl*, float>& factoryCoeff)
{
    std::set<int> groupsDone;
    for (kwxControl* c : controlsOf(panel)) {
        auto* button = dynamic_cast<kwxPushButton*>(c);
        if (button == nullptr || !button->isSticky())
            continue;
        // A group number below 1 means the switch stands alone, so a single click flips it.
        if (button->getGroup() < 1) {
            clickButton(button);
            continue;
        }
        // Each radio set is moved once, at the first member met. Without this a set of three would
        // be clicked three times, from member 0 to 1, 2 and back to 0, and end where it began.
        if (!groupsDone.insert(button->getGroup()).second)
            continue;
        // A radio set moves on to the member after the one that is down.
        std::vector<kwxPushButton*> members;
        for (kwxControl* o : controlsOf(panel))
            if (auto* b = dynamic_cast<kwxPushButton*>(o); b != nullptr && b->getGroup() == button->getGroup())
                members.push_back(b);
        // Stays 0 when no member is down, so the second one is clicked. The remainder wraps at the
        // end: with the last of three down, (2 + 1) % 3 picks member 0.
        std::size_t down = 0;
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i]->isButtonPressed())
                down = i;
        clickButton(members[(down + 1) % members.size()]);
    }
    // All integer-locked knobs are set before the free ones, so the values of the free knobs are
    // worked out from the state the locked ones leave behind.
    for (kwxControl* c : controlsOf(panel)) {
        if (!isKnob(c) || !c->isIntegerLocked())
            continue;
        const float f = factoryCoeff.at(c);
        // Going up below the middle and down from it keeps the place within the travel: 0.3
        // becomes 0.7, 0.5 becomes 0.1 and 1.0 becomes 0.6.
        c->setValue(c->getValueFromCoeff(f < 0.5f ? f + 0.4f : f - 0.4f));
        fireKnob(panel, c);
    }
    for (kwxControl* c : controlsOf(panel)) {
        if (!isKnob(c) || c->isIntegerLocked())
            continue;
        // The recorded factory place is used, not the present one, which a switch or a locked knob
        // may have moved in the meantime.
        const float f = factoryCoeff.at(c);
        c->setValue(c->getValueFromCoeff(f < 0.5f ? f + 0.4f : f - 0.4f));
        fireKnob(panel, c);
    }
    pump();
    // Brings the controls in line with the module's values once more, so that the picture taken
    // next shows what the module holds.
    panel->reflectPresetOnGUI(true);
}

int shootOne(Engine& engine, const std::string& module, const std::string& out)
{
    int failures = 0;
    // Replaces what the previous panel left in the shared engine. The lookups at index 0 below
    // rely on this program having no modules, so that the inserted one comes first.
    engine.loadProgram(5);
    // The stock search takes a mutable character pointer, so it gets a copy; module stays intact
    // for the messages and file names.
    std::string name = module;
    const int stock = engine.findFirstFromStock(name.data());
    if (stock < 0)
        return 0; // a panel class for an identifier the stock does not make
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panel", wxDefaultPosition, wxSize(800, 600));
    frame->Show();
    kwxGenericGUI* gui = engine.createGUI(frame);
    engine.insertModuleLast(stock);
    pump();
    kwxModulePanel* panel = engine.getModuleGUI(0, gui);
    II_miscCoreAccess* core = engine.getModuleChain().empty() ? nullptr : engine.getModuleChain()[0];
    if (panel == nullptr || core == nullptr) {
        std::printf("FAILED %s: no panel\n", module.c_str());
        ++failures;
    } else {
        // The panel is set up first, then the module is reset and its values are reflected, so the
        // first picture shows factory values whatever the panel showed before.
        panel->setUpPanel();
        core->resetPreset();
        panel->reflectPresetOnGUI(true);
        pump();
        const std::vector<kwxControl*> controls = controlsOf(panel);
        // Child positions are relative to the panel, so the panel's own rectangle starts at (0,
        // 0).
        const wxRect whole(wxPoint(0, 0), panel->GetSize());
        // Inside the panel, clear of one another.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const wxRect r = controls[i]->GetRect();
            if (!whole.Contains(r)) {
                std::printf("FAILED %s: %s lies outside its panel\n", module.c_str(),
                            static_cast<const char*>(controls[i]->GetName().utf8_str()));
                ++failures;
            }
            // Starting at i + 1 tests each pair once: four controls give six tests. Every
            // overlapping pair is a failure of its own.
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                if (r.Intersects(controls[j]->GetRect())) {
                    std::printf("FAILED %s: two controls overlap at (%d, %d)\n", module.c_str(), r.x, r.y);
                    ++failures;
                }
        }
        // Taken before secondSetting changes anything: the coefficients are the starting points
        // for its knob moves, the pressed states tell afterwards which switches really changed.
        std::map<kwxControl*, float> coeff;
        std::map<kwxControl*, bool> pressed;
        for (kwxControl* c : controls) {
            coeff[c] = c->getValueCoeff();
            if (auto* b = dynamic_cast<kwxPushButton*>(c))
                pressed[c] = b->isButtonPressed();
        }
        const std::unique_ptr<kwxBitmap> factory = compose(panel);
        secondSetting(panel, coeff);
        const std::unique_ptr<kwxBitmap> second = compose(panel);
        if (!factory || !second) {
            std::printf("FAILED %s: no picture\n", module.c_str());
            ++failures;
        } else {
            failures += save(*factory, out + "/panel-" + module + "-factory.png") ? 0 : 1;
            failures += save(*second, out + "/panel-" + module + "-second.png") ? 0 : 1;
            // Every knob and every switch that changed must look different.
            for (kwxControl* c : controls) {
                auto* b = dynamic_cast<kwxPushButton*>(c);
                // In a radio set of three only two members change when it moves on; the third
                // rightly looks the same and must not be reported.
                const bool check = isKnob(c) || (b != nullptr && b->isSticky() && b->isButtonPressed() != pressed[c]);
                if (check && samePixels(*factory, *second, c->GetRect())) {
                    std::printf("FAILED %s: control at (%d, %d) looks the same in both pictures\n", module.c_str(),
                                c->GetPosition().x, c->GetPosition().y);
                    ++failures;
                }
            }
        }
    }
    engine.OnDestroyGUI();
    frame->Destroy();
    pump();
    return failures;
}

} // namespace

int kvnWritePanelShots(const std::string& out)
{
    // One engine without a format wrapper serves all panels in turn; shootOne loads its program
    // afresh and builds a new GUI each time.
    Engine engine(nullptr);
    engine.postCtor(-1, -1);
    {
        // Stored once, ahead of the first GUI, and it holds for every panel below.
        kwxTextFile* options = engine.openOptionsFile(true);
        engine.setPref(options, "unit_height", 8u);
        engine.closeOptionsFile(options);
    }
    int failures = 0;
    // Each family function answers its table and writes the length into count, which is why count
    // is set anew for each.
    for (auto family : {&kvnPanelsA, &kvnPanelsB}) {
        std::size_t count = 0;
        const kvnPanelEntry* entries = family(count);
        for (std::size_t i = 0; i < count; ++i)
            failures += shootOne(engine, entries[i].identifier, out);
    }
    return failures;
}
