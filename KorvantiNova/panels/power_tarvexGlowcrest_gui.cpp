/*
 * Runs a three-knob power amplifier panel: creation finds and binds the knobs, preset display
 * fills them from the core, and the handlers send changes back. A change of the enabled state also
 * passes through the preset display.
 */
#include "power_tarvexGlowcrest_gui.h"

power_tarvexGlowcrest_gui::power_tarvexGlowcrest_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core,
                                                     II_miscNativeAccess* engine, wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

power_tarvexGlowcrest_gui::~power_tarvexGlowcrest_gui() = default;

wxString power_tarvexGlowcrest_gui::OnGetBackgroundBitmap()
{
    return "power_tarvexGlowcrest_background.jpg";
}

wxPoint power_tarvexGlowcrest_gui::getPreferredButtonPosition()
{
    // Starts from the base position so that x is inherited; only the height is fixed for this
    // panel.
    wxPoint at = kvnModulePanel::getPreferredButtonPosition();
    at.y = 58;
    return at;
}

bool power_tarvexGlowcrest_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadPanel("IDS_POWER_TARVEXGLOWCREST_GUI");
    m_pOutputAdjust = control<kwxControl>("IDS_OUTPUT_ADJUST");
    m_pResonance = control<kwxControl>("IDS_RESONANCE");
    m_pPresence = control<kwxControl>("IDS_PRESENCE");
    bindKnob("IDS_RESONANCE", &power_tarvexGlowcrest_gui::OnKnobResonance);
    bindKnob("IDS_PRESENCE", &power_tarvexGlowcrest_gui::OnKnobPresence);
    bindKnob("IDS_OUTPUT_ADJUST", &power_tarvexGlowcrest_gui::OnKnobOutputAdjust);
    Layout();
    return loaded;
}

void power_tarvexGlowcrest_gui::OnEnableDisableControls()
{
    doEnableDisableAllControls();
    // Comes after the enabling or disabling, so the knobs are given their parameter values again
    // in their new state.
    OnReflectPresetOnGUI();
}

void power_tarvexGlowcrest_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showKnob(m_pResonance, 261, value);
    showKnob(m_pPresence, 247, value);
    // Output uses 248, the same parameter as on the generic power amplifier's panel.
    showKnob(m_pOutputAdjust, 248, value);
}

void power_tarvexGlowcrest_gui::OnKnobResonance(wxScrollEvent&) { sendKnob(m_pResonance, 261); }
void power_tarvexGlowcrest_gui::OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, 247); }
void power_tarvexGlowcrest_gui::OnKnobOutputAdjust(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
