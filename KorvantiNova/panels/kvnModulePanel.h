#pragma once
// What every module panel of the product shares: loading its XRC panel,
// finding its controls, binding handlers to them, and the plain handler forms
// that turn one gesture into one value for the module core. A control the
// skin lacks, or gives another class, is logged once when the panel looks it
// up and is skipped afterwards, never dereferenced.
#include "kwxControl.h"
#include "kwxModulePanel.h"
#include "kwxPushButton.h"

#include <wx/xrc/xmlres.h>

class kvnModulePanel : public kwxModulePanel
{
public:
    using kwxModulePanel::kwxModulePanel;

protected:
    // Loads the XRC panel into this window (parent: the main GUI) and hands
    // every control the background, the MIDI flag and the gesture callbacks.
    // Answers the load's result.
    bool loadPanel(const char* xrcName);
    void handOverToControls();

    // The child with the XRC name when it is a C; null (logged) otherwise.
    template <class C>
    C* control(const char* xrcName)
    {
        wxWindow* window = FindWindow(wxXmlResource::GetXRCID(xrcName));
        C* typed = window != nullptr ? dynamic_cast<C*>(window) : nullptr;
        if (typed == nullptr)
            logMissing(xrcName, window != nullptr, wxCLASSINFO(C)->GetClassName());
        return typed;
    }

    // A knob or slider handler, bound for all nine scroll events.
    template <class P>
    void bindKnob(const char* xrcName, void (P::*handler)(wxScrollEvent&))
    {
        const int id = wxXmlResource::GetXRCID(xrcName);
        P* self = static_cast<P*>(this);
        for (wxEventType type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                                 wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                                 wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
            Bind(wxEventTypeTag<wxScrollEvent>(type), handler, self, id);
    }
    // A button handler, bound for the button click.
    template <class P>
    void bindButton(const char* xrcName, void (P::*handler)(wxCommandEvent&))
    {
        Bind(wxEVT_COMMAND_BUTTON_CLICKED, handler, static_cast<P*>(this), wxXmlResource::GetXRCID(xrcName));
    }

    // Handler forms: each makes exactly one paramToCore call when its
    // control exists.
    // Knob: the control's value (mirror undone, integer lock applied).
    void sendKnob(kwxControl* knob, int id, bool report = true);
    // Toggle: the state the click has left the button in.
    void sendToggle(kwxPushButton* button, int id, bool report);
    // Action: true.
    void sendAction(int id);
    // Radio: the clicked button stays down (its group is released), then
    // the button's constant goes out.
    void sendRadio(kwxPushButton* button, int id, bool value, bool report);
    void sendRadio(kwxPushButton* button, int id, int value, bool report);

    // Showing the state, without events: the float read goes into holder
    // (kept when the module writes nothing), then onto the control.
    void showKnob(kwxControl* knob, int id, float& holder);
    void showToggle(kwxPushButton* button, int id);
    static void press(kwxPushButton* button, bool pressed);
    // Enables a window only when its state differs.
    static void enable(wxWindow* window, bool on);

private:
    void logMissing(const char* xrcName, bool wrongClass, const wxString& wanted);
};

// The factory of a panel class, for the panel table.
template <class P>
kwxModulePanel* kvnMakePanel(kwxGenericGUI* gui, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                             wxPoint& position)
{
    return new P(gui, core, engine, position);
}

// Adds the skinned controls' XRC handlers, once per process.
void kvnAddControlHandlers();
