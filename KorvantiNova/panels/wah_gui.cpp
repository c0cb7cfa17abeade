/*
 * Connects the wah's skin controls to numbered core parameters. OnCreatePanelAndControls loads the
 * panel, looks up the controls and binds their events. From then on OnReflectPresetOnGUI carries
 * values from the core to the controls, while the knob and button handlers carry user changes
 * back. Both directions repeat the same parameter numbers as literals, so a number changed on one
 * side must change on the other.
 */
#include "wah_gui.h"

wah_gui::wah_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

wah_gui::~wah_gui() = default;

wxString wah_gui::OnGetBackgroundBitmap()
{
    return "wah_background.jpg";
}

bool wah_gui::OnCreatePanelAndControls()
{
    // The load comes first because the lookups and bindings below address controls by their skin
    // names. Its result is only returned at the end, so both steps also run after a failed load.
    const bool loaded = loadPanel("IDS_WAH_GUI");
    m_pFromFreq = control<kwxControl>("IDS_MIN_FREQ");
    m_pFromQ = control<kwxControl>("IDS_MIN_Q");
    m_pToFreq = control<kwxControl>("IDS_MAX_FREQ");
    m_pToQ = control<kwxControl>("IDS_MAX_Q");
    m_pAmount = control<kwxControl>("IDS_AMOUNT");
    m_pMix = control<kwxControl>("IDS_MIX");
    m_pOvertones = control<kwxControl>("IDS_OVERTONES");
    m_pTypeBpm = control<kwxPushButton>("IDS_TYPE_BPM");
    m_pTypeMidi = control<kwxPushButton>("IDS_TYPE_MIDI");
    m_pTypeSmart = control<kwxPushButton>("IDS_TYPE_SMART");
    m_pTypeAuto = control<kwxPushButton>("IDS_TYPE_AUTO");
    m_pLowPass = control<kwxPushButton>("IDS_LP");
    m_pBandPass = control<kwxPushButton>("IDS_BP");
    m_pHighPass = control<kwxPushButton>("IDS_HP");
    bindKnob("IDS_MIN_FREQ", &wah_gui::OnKnobFromFreq);
    bindKnob("IDS_MIN_Q", &wah_gui::OnKnobFromQ);
    bindKnob("IDS_MAX_FREQ", &wah_gui::OnKnobToFreq);
    bindKnob("IDS_MAX_Q", &wah_gui::OnKnobToQ);
    bindKnob("IDS_AMOUNT", &wah_gui::OnKnobAmount);
    bindKnob("IDS_MIX", &wah_gui::OnKnobMix);
    bindKnob("IDS_OVERTONES", &wah_gui::OnKnobOvertones);
    bindButton("IDS_TYPE_BPM", &wah_gui::OnButtonBpm);
    bindButton("IDS_TYPE_MIDI", &wah_gui::OnButtonMidi);
    bindButton("IDS_TYPE_SMART", &wah_gui::OnButtonSmart);
    bindButton("IDS_TYPE_AUTO", &wah_gui::OnButtonAuto);
    bindButton("IDS_LP", &wah_gui::OnButtonLP);
    bindButton("IDS_BP", &wah_gui::OnButtonBP);
    bindButton("IDS_HP", &wah_gui::OnButtonHP);
    Layout();
    return loaded;
}

// One local, choice, serves both button sets: it holds the type until the read of parameter 14
// replaces it with the filter. Each set's press calls must therefore stay right after their own
// read. A type of 2, for example, gives true for Smart and false for the other three.
void wah_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    int choice = 0;
    showKnob(m_pFromFreq, 11, value);
    showKnob(m_pFromQ, 13, value);
    showKnob(m_pToFreq, 15, value);
    showKnob(m_pToQ, 17, value);
    showKnob(m_pOvertones, 178, value);
    // The type before the amount: the amount shown is the type's own.
    paramFromCore(185, choice);
    press(m_pTypeBpm, choice == 0);
    press(m_pTypeMidi, choice == 1);
    press(m_pTypeSmart, choice == 2);
    press(m_pTypeAuto, choice == 3);
    paramFromCore(14, choice);
    press(m_pLowPass, choice == 0);
    press(m_pBandPass, choice == 1);
    press(m_pHighPass, choice == 2);
    showKnob(m_pAmount, 242, value);
    showKnob(m_pMix, 243, value);
}

// Without its button a type is not sent at all. The type must reach the core before the amount
// knob is shown again, or the knob would still show the amount of the type just left.
void wah_gui::selectType(kwxPushButton* button, int type)
{
    if (button == nullptr)
        return;
    button->press(true, false);
    paramToCore(185, type, false);
    float amount = 0.0f;
    showKnob(m_pAmount, 242, amount);
}

void wah_gui::OnKnobFromFreq(wxScrollEvent&) { sendKnob(m_pFromFreq, 11); }
void wah_gui::OnKnobFromQ(wxScrollEvent&) { sendKnob(m_pFromQ, 13); }
void wah_gui::OnKnobToFreq(wxScrollEvent&) { sendKnob(m_pToFreq, 15); }
void wah_gui::OnKnobToQ(wxScrollEvent&) { sendKnob(m_pToQ, 17); }
void wah_gui::OnKnobAmount(wxScrollEvent&) { sendKnob(m_pAmount, 242); }
void wah_gui::OnKnobMix(wxScrollEvent&) { sendKnob(m_pMix, 243); }
void wah_gui::OnKnobOvertones(wxScrollEvent&) { sendKnob(m_pOvertones, 178); }
void wah_gui::OnButtonBpm(wxCommandEvent&) { selectType(m_pTypeBpm, 0); }
void wah_gui::OnButtonMidi(wxCommandEvent&) { selectType(m_pTypeMidi, 1); }
void wah_gui::OnButtonSmart(wxCommandEvent&) { selectType(m_pTypeSmart, 2); }
void wah_gui::OnButtonAuto(wxCommandEvent&) { selectType(m_pTypeAuto, 3); }
// The values 0, 1 and 2 sent for parameter 14 are the ones OnReflectPresetOnGUI compares against
// when it presses the filter buttons.
void wah_gui::OnButtonLP(wxCommandEvent&) { sendRadio(m_pLowPass, 14, 0, true); }
void wah_gui::OnButtonBP(wxCommandEvent&) { sendRadio(m_pBandPass, 14, 1, true); }
void wah_gui::OnButtonHP(wxCommandEvent&) { sendRadio(m_pHighPass, 14, 2, true); }
