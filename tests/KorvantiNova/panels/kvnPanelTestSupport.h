#pragma once
// Module panels on the real engine for table-driven tests: a rack with one
// module, its panel set up, every parameter of the panel's table given a host
// index (so the recording wrapper shows what reaches the host), and real
// pointer gestures through wxUIActionSimulator.
#include "kvnGuiRack.h"
#include "../../primitives/kwxAudioPlugin/gui/kwxGuiTestApp.h"
#include "kwxGuiWait.h"

#include "II_miscCoreAccess.h"
#include "kwxFilmStripControl.h"
#include "kwxKnob.h"
#include "kwxPushButton.h"
#include "kwxcModuleCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <wx/eventfilter.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

namespace kvnpanels {

constexpr int kEmptyProgram = 5;

// Each turn of a wait also runs the work posted to the GUI thread and shows
// pending panel reflections.
inline void panelStep() { kwxguitest::pump(); }
inline bool waitUntil(const char* what, const std::function<bool()>& condition)
{
    return kwxWaitFor(what, condition, panelStep);
}
inline void settle() { kwxSettle(panelStep); }

// Runs the event loop (timers, input, posted work) for about ms milliseconds:
// only where the time is the check; states are waited for with the helpers
// below.
inline void pumpFor(int ms)
{
    wxStopWatch sw;
    do {
        wxTheApp->Yield(true);
        kwxguitest::pump();
        wxMilliSleep(2);
    } while (sw.Time() < ms);
}

// One control of a panel's table.
enum class Kind
{
    Knob,   // kwxControl, float parameter
    Toggle, // latching button, bool parameter = its state
    Radio,  // latching button of a group, parameter = its constant
    Action, // momentary button, bool parameter reads true afterwards
    InverseToggle, // latching button, bool parameter = not its state
};

struct Row
{
    const char* xrc;
    Kind kind;
    int param;
    bool hostTold;
    int value = 0; // radio: the constant sent (bool radios: 0 or 1)
    bool intForm = false; // radio: sent through the int form
};

class PanelRig
{
public:
    // A rack of 8 units holding the module with this identifier first.
    explicit PanelRig(const char* module) : rack(8, kEmptyProgram)
    {
        rack.frame->SetSize(470, 300, 800, 620);
        std::string name = module;
        rack.engine->insertModuleLast(rack.engine->findFirstFromStock(name.data()));
        kwxguitest::pump();
        core = rack.engine->getModuleChain().empty() ? nullptr : rack.engine->getModuleChain()[0];
        panel = core != nullptr ? rack.engine->getModuleGUI(0, rack.gui) : nullptr;
        if (panel != nullptr)
            panel->setUpPanel();
        rack.frame->Raise();
        EXPECT_TRUE(kwxSettleWindow(rack.frame)) << "the rack's frame never showed";
        settle();
    }

    // Gives the identifiers host indices, so that reports reach the wrapper.
    void automate(const std::vector<Row>& rows)
    {
        for (const Row& r : rows)
            rack.engine->getParamKindTable().makeAutomatable(r.param);
    }
    int hostIndex(int param) { return rack.engine->getParamKindTable().get(param)->iAutoParameterIndex; }
    // Whether a value of the parameter reached the host since the last clear.
    bool hostHeard(int param)
    {
        const std::string index = std::to_string(hostIndex(param));
        for (const std::string& e : rack.wrapper.events)
            for (const char* kind : {"value ", "bool ", "int "})
                if (e.rfind(kind + index + " ", 0) == 0 || e == kind + index + " 1" || e == kind + index + " 0")
                    return true;
        return false;
    }

    template <class C = wxWindow>
    C* find(const char* xrc)
    {
        wxWindow* w = panel != nullptr ? panel->FindWindow(wxXmlResource::GetXRCID(xrc)) : nullptr;
        return w != nullptr ? dynamic_cast<C*>(w) : nullptr;
    }

    float paramF(int id)
    {
        float v = -12345.0f;
        core->paramFromCore(id, v);
        return v;
    }
    int paramI(int id)
    {
        int v = -12345;
        core->paramFromCore(id, v);
        return v;
    }
    bool paramB(int id)
    {
        bool v = false;
        core->paramFromCore(id, v);
        return v;
    }
    std::vector<char> preset()
    {
        char* block = core->getPreset(0);
        std::vector<char> out(block, block + core->getPresetSize(0));
        delete[] block;
        return out;
    }

    kvngui::Rack rack;
    II_miscCoreAccess* core = nullptr;
    kwxModulePanel* panel = nullptr;
};

// Other programs on the display may open windows over ours at any time:
// the control's window is raised before each gesture.
inline void raiseFor(wxWindow* control)
{
    wxWindow* top = wxGetTopLevelParent(control);
    if (top != nullptr) {
        top->Raise();
        EXPECT_TRUE(kwxSettleWindow(top)) << "the control's window never showed";
    }
    settle();
}

// One gesture through the pointer, repeated (at most twice more) when the
// panel's handler did not run: a window another program opened over ours
// may have taken it.
template <class Gesture>
inline void throughThePointer(wxWindow* control, Gesture gesture)
{
    auto* panel = dynamic_cast<kwxModulePanel*>(control->GetParent());
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (panel != nullptr)
            panel->paramToCore(-1, 0.0f, false); // marks "nothing sent yet"
        raiseFor(control);
        gesture();
        if (panel == nullptr || waitUntil("the panel's handler", [&] { return panel->getLastParamId() != -1; }))
            return;
    }
}

// Counts the ticks of a knob's drag timer while it lives.
class KnobTicks : public wxEventFilter
{
public:
    explicit KnobTicks(wxWindow* knob) : owner(knob) { wxEvtHandler::AddFilter(this); }
    ~KnobTicks() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_TIMER && static_cast<wxTimerEvent&>(event).GetTimer().GetOwner() == owner)
            ++ticks;
        return Event_Skip;
    }
    wxWindow* owner;
    int ticks = 0;
};

// A knob takes the pointer's place on its timer's ticks (a control without
// one, on the motion): waits for a tick after the pointer got to its last place,
// so that the release comes after the knob had the whole movement.
inline void tickAfterTheMove(kwxControl* control)
{
    auto* knob = dynamic_cast<kwxKnob*>(control);
    if (knob == nullptr || !knob->isTimerRunning()) {
        settle();
        return;
    }
    KnobTicks seen(knob);
    waitUntil("a tick of the knob after the last movement", [&] { return seen.ticks > 0; });
    settle();
}

// A real drag of a knob by dy pixels (positive: up), through the pointer.
inline void dragKnob(kwxControl* knob, int dy)
{
    throughThePointer(knob, [&] {
        const wxPoint centre = knob->ClientToScreen(wxPoint(knob->GetSize().x / 2, knob->GetSize().y / 2));
        wxUIActionSimulator sim;
        kwxMovePointer(sim, centre, panelStep);
        kwxRealDown(sim, wxMOUSE_BTN_LEFT, panelStep);
        const int steps = 6;
        for (int i = 1; i <= steps; ++i)
            kwxMovePointer(sim, wxPoint(centre.x, centre.y - dy * i / steps), panelStep);
        tickAfterTheMove(knob);
        kwxRealUp(sim, wxMOUSE_BTN_LEFT, panelStep);
        // A tip a late change showed again would cover the next control.
        knob->removeTip(false);
    });
}

// A real click on a control's centre, made once: for buttons that open
// something and send nothing, which a repeated click would open again.
inline void clickOnce(wxWindow* control)
{
    raiseFor(control);
    const wxPoint centre = control->ClientToScreen(wxPoint(control->GetSize().x / 2, control->GetSize().y / 2));
    wxUIActionSimulator sim;
    kwxMovePointer(sim, centre, panelStep);
    kwxRealDown(sim, wxMOUSE_BTN_LEFT, panelStep);
    kwxRealUp(sim, wxMOUSE_BTN_LEFT, panelStep);
}

// A real click on a control's centre.
inline void click(wxWindow* control)
{
    throughThePointer(control, [&] {
        const wxPoint centre =
            control->ClientToScreen(wxPoint(control->GetSize().x / 2, control->GetSize().y / 2));
        wxUIActionSimulator sim;
        kwxMovePointer(sim, centre, panelStep);
        kwxRealDown(sim, wxMOUSE_BTN_LEFT, panelStep);
        kwxRealUp(sim, wxMOUSE_BTN_LEFT, panelStep);
    });
}

// Drags up from the lower half of the travel, down from the upper half.
inline int dragTowardsMiddle(kwxControl* knob)
{
    const float c = knob->getValueCoeff();
    return c < 0.5f ? 30 : -30;
}

// The handler of a knob through the knob's own event: what a drag step posts.
inline void fireKnob(kwxModulePanel* panel, kwxControl* knob)
{
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, knob->GetId(), static_cast<int>(knob->getStoredValue()), 0);
    event.SetEventObject(knob);
    panel->GetEventHandler()->ProcessEvent(event);
}

// The handler of a button through the button's own click path (the state
// toggled first, as a press does).
inline void fireButton(kwxModulePanel* panel, kwxPushButton* button)
{
    wxMouseEvent none(wxEVT_LEFT_DOWN);
    button->OnLDownControl(none);
    button->OnLUpControl(none);
    kwxguitest::pump();
    (void)panel;
}

// Equal as stored floats after a module's own unit conversion.
inline bool sameValue(float a, float b)
{
    return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b));
}

// Moves every control of the table with the pointer, in table order, and
// checks that the module holds what the control sent and that the host heard
// of it exactly when the table says so.
inline void moveEveryControl(PanelRig& rig, const std::vector<Row>& rows)
{
    rig.automate(rows);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.xrc);
        rig.rack.wrapper.events.clear();
        if (r.kind == Kind::Knob) {
            auto* knob = rig.find<kwxControl>(r.xrc);
            ASSERT_NE(knob, nullptr);
            const float before = knob->getStoredValue();
            dragKnob(knob, dragTowardsMiddle(knob));
            EXPECT_NE(knob->getStoredValue(), before) << "the drag did not move the knob";
            EXPECT_TRUE(sameValue(rig.paramF(r.param), knob->getValue()))
                << rig.paramF(r.param) << " held, " << knob->getValue() << " shown";
        } else {
            auto* button = rig.find<kwxPushButton>(r.xrc);
            ASSERT_NE(button, nullptr);
            const bool before = button->isButtonPressed();
            click(button);
            if (r.kind == Kind::Toggle || r.kind == Kind::InverseToggle) {
                EXPECT_NE(button->isButtonPressed(), before);
                EXPECT_EQ(rig.paramB(r.param), button->isButtonPressed() != (r.kind == Kind::InverseToggle));
            } else if (r.kind == Kind::Action) {
                EXPECT_TRUE(rig.paramB(r.param));
            } else {
                EXPECT_TRUE(button->isButtonPressed());
                if (r.intForm)
                    EXPECT_EQ(rig.paramI(r.param), r.value);
                else
                    EXPECT_EQ(rig.paramB(r.param), r.value != 0);
            }
        }
        EXPECT_EQ(rig.hostHeard(r.param), r.hostTold);
    }
}

// Loads the module's factory preset and shows it: the controls show the
// module's values, and nothing goes to the module or the host.
inline void reflectSendsNothing(PanelRig& rig, const std::vector<Row>& rows)
{
    rig.automate(rows);
    ASSERT_TRUE(rig.core->resetPreset());
    kwxguitest::pump();
    rig.rack.wrapper.events.clear();
    const std::vector<char> before = rig.preset();
    rig.panel->reflectPresetOnGUI(true);
    settle(); // everything the reflection queued has run: still nothing sent
    EXPECT_TRUE(rig.rack.wrapper.events.empty()) << rig.rack.wrapper.events.front();
    EXPECT_EQ(rig.preset(), before);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.xrc);
        if (r.kind == Kind::Knob) {
            auto* knob = rig.find<kwxControl>(r.xrc);
            ASSERT_NE(knob, nullptr);
            const float held = rig.paramF(r.param);
            const float shown = std::clamp(held, knob->getMin(), knob->getMax());
            EXPECT_TRUE(sameValue(knob->getStoredValue(), shown)) << knob->getStoredValue() << " vs " << held;
        } else if (r.kind == Kind::Toggle || r.kind == Kind::InverseToggle) {
            auto* button = rig.find<kwxPushButton>(r.xrc);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isButtonPressed(), rig.paramB(r.param) != (r.kind == Kind::InverseToggle));
        } else if (r.kind == Kind::Radio) {
            auto* button = rig.find<kwxPushButton>(r.xrc);
            ASSERT_NE(button, nullptr);
            const int held = r.intForm ? rig.paramI(r.param) : (rig.paramB(r.param) ? 1 : 0);
            EXPECT_EQ(button->isButtonPressed(), held == r.value);
        }
    }
}

} // namespace kvnpanels
