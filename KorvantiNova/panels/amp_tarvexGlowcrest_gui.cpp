/*
 * Links the knobs and buttons of an amplifier panel to numbered core parameters, in both
 * directions. OnCreatePanelAndControls finds the controls and binds the handlers, which send a
 * changed value under its id. OnReflectPresetOnGUI reads the same ids back and enables controls to
 * suit the channel. An id must therefore match in both places, or a control would show one
 * parameter and change another.
 */
#include "amp_tarvexGlowcrest_gui.h"

#include "II_miscCoreAccess.h"

namespace {
constexpr int kClean = 4; // true: Clean, false: Lead
} // namespace

// This form delegates with the standard panel name and the power stage switched on. The longer
// constructor lets the caller choose another layout and leave out resonance and presence.
amp_tarvexGlowcrest_gui::amp_tarvexGlowcrest_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core,
                                                 II_miscNativeAccess* engine, wxPoint& position)
    : amp_tarvexGlowcrest_gui(mainGUI, core, engine, position, "IDS_AMP_TARVEXGLOWCREST_GUI", true)
{
}

amp_tarvexGlowcrest_gui::amp_tarvexGlowcrest_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core,
                                                 II_miscNativeAccess* engine, wxPoint& position,
                                                 const char* xrcPanel, bool powerStage)
    : kvnModulePanel(mainGUI, core, engine, position), m_xrcPanel(xrcPanel), m_bPowerStage(powerStage)
{
}

amp_tarvexGlowcrest_gui::~amp_tarvexGlowcrest_gui() = default;

wxString amp_tarvexGlowcrest_gui::OnGetBackgroundBitmap()
{
    return "amp_tarvexGlowcrest_background.jpg";
}

wxPoint amp_tarvexGlowcrest_gui::getPreferredButtonPosition()
{
    wxPoint at = kvnModulePanel::getPreferredButtonPosition();
    at.y = 58;
    return at;
}

bool amp_tarvexGlowcrest_gui::OnCreatePanelAndControls()
{
    using P = amp_tarvexGlowcrest_gui;
    // The panel has to be loaded before its controls can be looked up by name. The result is kept
    // for the return value, and the lookups and bindings run either way.
    const bool loaded = loadPanel(m_xrcPanel);
    m_pOutputAdjust = control<kwxControl>("IDS_OUTPUT_ADJUST");
    m_pFirstGain = control<kwxControl>("IDS_FIRST_GAIN");
    m_pSecondGain = control<kwxControl>("IDS_SECOND_GAIN");
    m_pBass = control<kwxControl>("IDS_BASS");
    m_pMid = control<kwxControl>("IDS_MID");
    m_pTreble = control<kwxControl>("IDS_TREBLE");
    m_pReverb = control<kwxControl>("IDS_REVERB");
    if (m_bPowerStage) {
        m_pResonance = control<kwxControl>("IDS_RESONANCE");
        m_pPresence = control<kwxControl>("IDS_PRESENCE");
    }
    m_pChannel = control<kwxPushButton>("IDS_CHANNEL");
    m_pBright = control<kwxPushButton>("IDS_BRIGHT");
    m_pVolumeBoost = control<kwxPushButton>("IDS_VOLUME_BOOST");
    m_pGainBoost = control<kwxPushButton>("IDS_GAIN_BOOST");
    bindKnob("IDS_FIRST_GAIN", &P::OnKnobFirstGain);
    bindKnob("IDS_SECOND_GAIN", &P::OnKnobSecondGain);
    bindKnob("IDS_REVERB", &P::OnKnobReverb);
    bindKnob("IDS_BASS", &P::OnKnobBass);
    bindKnob("IDS_MID", &P::OnKnobMid);
    bindKnob("IDS_TREBLE", &P::OnKnobTreble);
    bindButton("IDS_CHANNEL", &P::OnButtonChannel);
    bindButton("IDS_BRIGHT", &P::OnButtonBright);
    bindButton("IDS_VOLUME_BOOST", &P::OnButtonVolumeBoost);
    bindButton("IDS_GAIN_BOOST", &P::OnButtonGainBoost);
    // This must follow the same flag as the lookup above, so that a panel without a power stage
    // neither looks up nor binds these two knobs.
    if (m_bPowerStage) {
        bindKnob("IDS_RESONANCE", &P::OnKnobResonance);
        bindKnob("IDS_PRESENCE", &P::OnKnobPresence);
    }
    bindKnob("IDS_OUTPUT_ADJUST", &P::OnKnobOutputAdjust);
    Layout();
    return loaded;
}

void amp_tarvexGlowcrest_gui::OnEnableDisableControls()
{
    // The general pass goes first so that the channel rules in OnReflectPresetOnGUI have the last
    // word.
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void amp_tarvexGlowcrest_gui::OnReflectPresetOnGUI()
{
    bool clean = false;
    paramFromCore(kClean, clean);
    // The button is pressed for Lead while the parameter is true for Clean, hence the inversion
    // here and again in OnButtonChannel.
    press(m_pChannel, !clean);
    showToggle(m_pBright, 19);
    showToggle(m_pVolumeBoost, 20);
    showToggle(m_pGainBoost, 21);
    float value = 0.0f;
    showKnob(m_pFirstGain, 106, value);
    showKnob(m_pSecondGain, 107, value);
    showKnob(m_pBass, 244, value);
    showKnob(m_pMid, 245, value);
    showKnob(m_pTreble, 246, value);
    if (m_bPowerStage) {
        showKnob(m_pResonance, 261, value);
        showKnob(m_pPresence, 247, value);
    }
    showKnob(m_pOutputAdjust, 248, value);
    showKnob(m_pReverb, 162, value);
    // The null test stands first because the last test calls through the pointer.
    const bool on = m_pCore != nullptr && !isDetached() && m_pCore->isEnabled();
    // Clean leaves Bright usable and disables second gain and both boosts; Lead does the reverse.
    // When the core is missing, detached or disabled, all four are off. Tone and output depend on
    // that state alone, not on the channel.
    enable(m_pBright, on && clean);
    enable(m_pSecondGain, on && !clean);
    enable(m_pVolumeBoost, on && !clean);
    enable(m_pGainBoost, on && !clean);
    enable(m_pBass, on);
    enable(m_pMid, on);
    enable(m_pTreble, on);
    enable(m_pOutputAdjust, on);
}

void amp_tarvexGlowcrest_gui::OnButtonChannel(wxCommandEvent&)
{
    // Pressed is Lead: the module's flag is Clean.
    if (m_pChannel == nullptr)
        return;
    paramToCore(kClean, !m_pChannel->isButtonPressed(), false);
    // A channel change also alters which controls are usable, so the whole panel is refreshed; the
    // other handlers only send their value.
    OnReflectPresetOnGUI();
}

void amp_tarvexGlowcrest_gui::OnButtonBright(wxCommandEvent&) { sendToggle(m_pBright, 19, false); }
void amp_tarvexGlowcrest_gui::OnButtonVolumeBoost(wxCommandEvent&) { sendToggle(m_pVolumeBoost, 20, false); }
void amp_tarvexGlowcrest_gui::OnButtonGainBoost(wxCommandEvent&) { sendToggle(m_pGainBoost, 21, false); }
void amp_tarvexGlowcrest_gui::OnKnobFirstGain(wxScrollEvent&) { sendKnob(m_pFirstGain, 106); }
void amp_tarvexGlowcrest_gui::OnKnobSecondGain(wxScrollEvent&) { sendKnob(m_pSecondGain, 107); }
void amp_tarvexGlowcrest_gui::OnKnobReverb(wxScrollEvent&) { sendKnob(m_pReverb, 162); }
void amp_tarvexGlowcrest_gui::OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, 244); }
void amp_tarvexGlowcrest_gui::OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, 245); }
void amp_tarvexGlowcrest_gui::OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, 246); }
// Resonance and presence are bound only when the panel has a power stage, so these two handlers
// stay idle without one.
void amp_tarvexGlowcrest_gui::OnKnobResonance(wxScrollEvent&) { sendKnob(m_pResonance, 261); }
void amp_tarvexGlowcrest_gui::OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, 247); }
// The output knob is bound with or without a power stage. Its id, 248, is also the one power_01
// takes for its output level.
void amp_tarvexGlowcrest_gui::OnKnobOutputAdjust(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
