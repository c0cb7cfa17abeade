/*
 * Carries the shared plumbing of the module panels. loadPanel registers the skin's control
 * classes, builds the window and prepares its controls. After that the send helpers move one
 * control value to the core and the show helpers bring one back. Each helper accepts a null
 * control, which lets a panel run on a skin that lacks some of its controls.
 */
#include "kvnModulePanel.h"

#include "II_miscCoreAccess.h"
#include "II_miscNativeAccess.h"
#include "kwxDropDown.h"
#include "kwxFilmStripControl.h"
#include "kwxGenericGUI.h"
#include "kwxKnob.h"
#include "kwxPerspectiveButton.h"
#include "kwxSimpleProgress.h"
#include "kwxSlider.h"
#include "kwxStaticBitmap.h"
#include "kwxStaticText.h"
#include "kwxTextDisplay.h"
#include "ulxLog.h"

// The flag keeps a second panel from adding the same handlers again. The resource object takes
// ownership of them, so nothing here deletes them.
void kvnAddControlHandlers()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    wxXmlResource* resource = wxXmlResource::Get();
    resource->AddHandler(new kwxKnobXmlHandler);
    resource->AddHandler(new kwxFilmStripControlXmlHandler);
    resource->AddHandler(new kwxFilmStripControl2XmlHandler);
    resource->AddHandler(new kwxPushButtonXmlHandler);
    resource->AddHandler(new kwxPerspectiveButtonXmlHandler);
    resource->AddHandler(new kwxStaticTextXmlHandler);
    resource->AddHandler(new kwxStaticBitmapXmlHandler);
    resource->AddHandler(new kwxTextDisplayXmlHandler);
    resource->AddHandler(new kwxSliderXmlHandler);
    resource->AddHandler(new kwxSimpleProgressXmlHandler);
    resource->AddHandler(new kwxDropDownXmlHandler);
}

bool kvnModulePanel::loadPanel(const char* xrcName)
{
    // Before LoadPanel, because the resource system can build a custom control class only when its
    // handler is registered.
    kvnAddControlHandlers();
    const bool loaded = wxXmlResource::Get()->LoadPanel(this, m_pMainGUI, xrcName);
    if (!loaded)
        KWX_LOG(ULX_LOG_ERROR, "Panel \"%s\" is not in the skin", xrcName);
    handOverToControls();
    return loaded;
}

void kvnModulePanel::handOverToControls()
{
    // Without an engine the controls are still set up, with the MIDI flag off and no callbacks.
    const bool midiAware = m_pEngine != nullptr && m_pEngine->isMidiAwareGlobally();
    kwxControlCallback* callbacks = m_pEngine != nullptr ? m_pEngine->getControlCallbacks() : nullptr;
    // Visits direct children only, and passes over those that are not a kwxControl; a control
    // nested in another window is not reached.
    for (wxWindow* child : GetChildren()) {
        if (auto* c = dynamic_cast<kwxControl*>(child)) {
            c->setParentBitmap(getBackgroundReference());
            c->setMidiAwareGlobally(midiAware);
            c->setCallback(callbacks);
        }
    }
}

void kvnModulePanel::logMissing(const char* xrcName, bool wrongClass, const wxString& wanted)
{
    if (wrongClass)
        KWX_LOG(ULX_LOG_ERROR, "Control \"%s\" is not a %s: it is left alone", xrcName,
                static_cast<const char*>(wanted.utf8_str()));
    else
        KWX_LOG(ULX_LOG_ERROR, "Control \"%s\" is not in the panel: it is left alone", xrcName);
}

void kvnModulePanel::sendKnob(kwxControl* knob, int id, bool report)
{
    if (knob != nullptr)
        paramToCore(id, knob->getValue(), report);
}

void kvnModulePanel::sendToggle(kwxPushButton* button, int id, bool report)
{
    // Reads the button after the click has changed it, so the new state goes out, not the old one.
    if (button != nullptr)
        paramToCore(id, button->isButtonPressed(), report);
}

void kvnModulePanel::sendAction(int id)
{
    paramToCore(id, true, false);
}

void kvnModulePanel::sendRadio(kwxPushButton* button, int id, bool value, bool report)
{
    if (button == nullptr)
        return;
    // Pressed again because a click on a latched button may have released it; false keeps this
    // from raising an event. The value sent is the caller's constant, not the button's state.
    button->press(true, false);
    paramToCore(id, value, report);
}

void kvnModulePanel::sendRadio(kwxPushButton* button, int id, int value, bool report)
{
    if (button == nullptr)
        return;
    button->press(true, false);
    paramToCore(id, value, report);
}

void kvnModulePanel::showKnob(kwxControl* knob, int id, float& holder)
{
    // Read before the null check, so holder receives the core's value even when the skin has no
    // such knob.
    paramFromCore(id, holder);
    if (knob != nullptr)
        knob->setValue(holder);
}

void kvnModulePanel::showToggle(kwxPushButton* button, int id)
{
    // A parameter the core does not write is shown as off.
    bool on = false;
    paramFromCore(id, on);
    press(button, on);
}

void kvnModulePanel::press(kwxPushButton* button, bool pressed)
{
    if (button != nullptr)
        button->press(pressed, false);
}

void kvnModulePanel::enable(wxWindow* window, bool on)
{
    // IsThisEnabled looks at the window's own flag and not at its parents, so a disabled parent
    // does not make an enabled child look different.
    if (window != nullptr && window->IsThisEnabled() != on)
        window->Enable(on);
}
