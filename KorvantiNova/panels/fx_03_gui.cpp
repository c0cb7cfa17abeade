/*
 * Connects the panel's seven knobs and two wave buttons to fixed parameter numbers in the module
 * core. OnCreatePanelAndControls loads the skin, looks the controls up by name and binds a handler
 * to each. From then on a gesture runs from handler to sendKnob or sendRadio to the core, and
 * OnReflectPresetOnGUI carries the core's values back onto the controls. The two directions share
 * only the member pointers and the numbers, so a number changed in one must be changed in the
 * other.
 */
#include "fx_03_gui.h"

fx_03_gui::fx_03_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

fx_03_gui::~fx_03_gui() = default;

wxString fx_03_gui::OnGetBackgroundBitmap()
{
    return "fx_03_background.jpg";
}

bool fx_03_gui::OnCreatePanelAndControls()
{
    // Must come first: the lookups below search this window's children, which exist only once the
    // panel is loaded.
    const bool loaded = loadPanel("IDS_FX_03_GUI");
    m_pFromFreq = control<kwxControl>("IDS_FROM_FREQ");
    m_pToFreq = control<kwxControl>("IDS_TO_FREQ");
    m_pRate = control<kwxControl>("IDS_RATE");
    m_pFeedback = control<kwxControl>("IDS_FEEDBACK");
    m_pDepth = control<kwxControl>("IDS_DEPTH");
    m_pColoringAmount = control<kwxControl>("IDS_COLORING_AMOUNT");
    m_pStereo = control<kwxControl>("IDS_STEREO");
    m_pSine = control<kwxPushButton>("IDS_SINE");
    m_pRamp = control<kwxPushButton>("IDS_RAMP");
    bindKnob("IDS_FROM_FREQ", &fx_03_gui::OnKnobFromFreq);
    bindKnob("IDS_TO_FREQ", &fx_03_gui::OnKnobToFreq);
    bindKnob("IDS_RATE", &fx_03_gui::OnKnobRate);
    bindKnob("IDS_FEEDBACK", &fx_03_gui::OnKnobFeedback);
    bindKnob("IDS_DEPTH", &fx_03_gui::OnKnobDepth);
    bindKnob("IDS_COLORING_AMOUNT", &fx_03_gui::OnKnobColoringAmount);
    bindKnob("IDS_STEREO", &fx_03_gui::OnKnobStereo);
    bindButton("IDS_SINE", &fx_03_gui::OnButtonSine);
    bindButton("IDS_RAMP", &fx_03_gui::OnButtonRamp);
    Layout();
    // Reports only the panel load; a single control that was not found is null and does not turn
    // this false.
    return loaded;
}

void fx_03_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showKnob(m_pFromFreq, 29, value);
    showKnob(m_pToFreq, 30, value);
    showKnob(m_pRate, 31, value);
    showKnob(m_pFeedback, 142, value);
    showKnob(m_pDepth, 144, value);
    showKnob(m_pColoringAmount, 163, value);
    showKnob(m_pStereo, 145, value);
    // Sine is what the buttons show if the core writes nothing for 185.
    bool sine = true;
    paramFromCore(185, sine);
    press(m_pSine, sine);
    // The ramp button takes the inverse of the same flag, so one reading of 185 can never show
    // both buttons down or both up.
    press(m_pRamp, !sine);
}

void fx_03_gui::OnKnobFromFreq(wxScrollEvent&) { sendKnob(m_pFromFreq, 29); }
void fx_03_gui::OnKnobToFreq(wxScrollEvent&) { sendKnob(m_pToFreq, 30); }
void fx_03_gui::OnKnobRate(wxScrollEvent&) { sendKnob(m_pRate, 31); }
void fx_03_gui::OnKnobFeedback(wxScrollEvent&) { sendKnob(m_pFeedback, 142); }
void fx_03_gui::OnKnobDepth(wxScrollEvent&) { sendKnob(m_pDepth, 144); }
void fx_03_gui::OnKnobColoringAmount(wxScrollEvent&) { sendKnob(m_pColoringAmount, 163); }
void fx_03_gui::OnKnobStereo(wxScrollEvent&) { sendKnob(m_pStereo, 145); }
// Both buttons write parameter 185, sine as true and ramp as false; sendRadio presses the clicked
// one again, so a second click cannot leave it up.
void fx_03_gui::OnButtonSine(wxCommandEvent&) { sendRadio(m_pSine, 185, true, true); }
void fx_03_gui::OnButtonRamp(wxCommandEvent&) { sendRadio(m_pRamp, 185, false, true); }
