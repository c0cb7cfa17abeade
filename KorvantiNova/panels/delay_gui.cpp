/*
 * Runs the panel of an echo with up to three taps, a direct level and a tap button.
 * OnCreatePanelAndControls builds the full layout and then removes the controls of taps 2 and 3 if
 * the core is named "delay2", so one class serves both modules. Knob handlers send single
 * parameters and OnReflectPresetOnGUI reads them all back. The delay knob also carries a tooltip
 * with its tempo, renewed after either.
 */
#include "delay_gui.h"

#include "II_miscCoreAccess.h"

#include <cstring>

delay_gui::delay_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

delay_gui::~delay_gui() = default;

wxString delay_gui::OnGetBackgroundBitmap()
{
    return "delay_background.jpg";
}

bool delay_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadPanel("IDS_DELAY_GUI");
    m_pDelay = control<kwxControl>("IDS_DELAY");
    m_pTapDirect = control<kwxControl>("IDS_TAP_DIRECT");
    m_pTap1 = control<kwxControl>("IDS_TAP1");
    m_pTap2 = control<kwxControl>("IDS_TAP2");
    m_pTap3 = control<kwxControl>("IDS_TAP3");
    m_pFeedback = control<kwxControl>("IDS_FEEDBACK");
    m_pMix = control<kwxControl>("IDS_MIX");
    m_pDepth = control<kwxControl>("IDS_DEPTH");
    m_pTap = control<kwxPushButton>("IDS_TAP");
    // The button stays down until the pointer lets go or the panel releases it.
    if (m_pTap != nullptr)
        m_pTap->setReleaseMs(-1);
    // The layout follows the module: a two-tap delay has no taps 2 and 3.
    const char* name = m_pCore != nullptr ? m_pCore->getName() : nullptr;
    // The class is no guide here, since a derived panel runs this same code; without a core or a
    // name the full layout stays.
    if (name != nullptr && std::strcmp(name, "delay2") == 0) {
        if (m_pTap3 != nullptr)
            m_pTap3->Destroy();
        // The pointer is cleared because the window is gone; the readback and the handlers would
        // otherwise still use it.
        m_pTap3 = nullptr;
        // The captions have no member of their own, so they are looked up by resource id and
        // removed along with their knobs.
        if (wxWindow* caption = FindWindow(wxXmlResource::GetXRCID("ID_KWXSTATICTEXT4")))
            caption->Destroy();
        if (m_pTap2 != nullptr)
            m_pTap2->Destroy();
        m_pTap2 = nullptr;
        if (wxWindow* caption = FindWindow(wxXmlResource::GetXRCID("ID_KWXSTATICTEXT3")))
            caption->Destroy();
    }
    bindKnob("IDS_DELAY", &delay_gui::OnKnobDelay);
    bindKnob("IDS_TAP_DIRECT", &delay_gui::OnKnobTapDirect);
    bindKnob("IDS_TAP1", &delay_gui::OnKnobTap1);
    bindKnob("IDS_TAP2", &delay_gui::OnKnobTap2);
    bindKnob("IDS_TAP3", &delay_gui::OnKnobTap3);
    bindKnob("IDS_FEEDBACK", &delay_gui::OnKnobFeedback);
    bindKnob("IDS_DEPTH", &delay_gui::OnKnobDepth);
    bindKnob("IDS_MIX", &delay_gui::OnKnobMix);
    bindButton("IDS_TAP", &delay_gui::OnButtonTap);
    Layout();
    return loaded;
}

void delay_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showKnob(m_pDelay, 190, value);
    // Read even without their knobs; the values are dropped.
    showKnob(m_pTapDirect, 191, value);
    showKnob(m_pTap1, 192, value);
    showKnob(m_pTap2, 193, value);
    showKnob(m_pTap3, 194, value);
    showKnob(m_pFeedback, 142, value);
    showKnob(m_pMix, 141, value);
    showKnob(m_pDepth, 144, value);
    // Releases the tap button, which does not come up on a timer of its own.
    press(m_pTap, false);
    // Comes after the delay knob has been set, because the tip is made from the knob's value. It
    // is not popped up, as the user has not touched the knob.
    renewTip(false);
}

wxString delay_gui::tempoTip(float ms)
{
    // A minute has 60000 ms, so at one beat per delay 500 ms gives 120 BPM. For zero, a negative
    // value or NaN the test below fails and a dash is shown, leaving this quotient unused.
    const float bpm = 60000.0f / ms;
    if (!(ms > 0.0f))
        return wxString::Format(wxString::FromUTF8("Delay: %.0f ms (\u2013 BPM)\n(Press and hold SHIFT for greater "
                                                    "precision.)"),
                                static_cast<double>(ms));
    return wxString::Format("Delay: %.0f ms (%.0f BPM)\n(Press and hold SHIFT for greater precision.)",
                            static_cast<double>(ms), static_cast<double>(bpm));
}

void delay_gui::renewTip(bool showNow)
{
    if (m_pDelay != nullptr)
        m_pDelay->setToolTipText(tempoTip(m_pDelay->getValue()), showNow);
}

void delay_gui::OnKnobDelay(wxScrollEvent&)
{
    sendKnob(m_pDelay, 190);
    // Sent first, then shown at once, so the user can read the time and tempo while turning.
    renewTip(true);
}

void delay_gui::OnKnobTapDirect(wxScrollEvent&) { sendKnob(m_pTapDirect, 191); }
void delay_gui::OnKnobTap1(wxScrollEvent&) { sendKnob(m_pTap1, 192); }
void delay_gui::OnKnobTap2(wxScrollEvent&) { sendKnob(m_pTap2, 193); }
void delay_gui::OnKnobTap3(wxScrollEvent&) { sendKnob(m_pTap3, 194); }
void delay_gui::OnKnobFeedback(wxScrollEvent&) { sendKnob(m_pFeedback, 142); }
void delay_gui::OnKnobDepth(wxScrollEvent&) { sendKnob(m_pDepth, 144); }
void delay_gui::OnKnobMix(wxScrollEvent&) { sendKnob(m_pMix, 141); }
// A tap is sent as an action with no value, unlike the knobs; the button's state is not passed on.
void delay_gui::OnButtonTap(wxCommandEvent&) { sendAction(197); }
