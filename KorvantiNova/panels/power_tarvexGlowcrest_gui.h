/*
 * Declares a module panel with three knobs that, unlike the generic power amplifier's, also
 * overrides the button position and the enable step.
 */
#pragma once
// The Glowcrest power amplifier: resonance, presence and output.
#include "kvnModulePanel.h"

class power_tarvexGlowcrest_gui : public kvnModulePanel
{
public:
    power_tarvexGlowcrest_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                              wxPoint& position);
    ~power_tarvexGlowcrest_gui() override;

    void OnEnableDisableControls() override;
    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    wxPoint getPreferredButtonPosition() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobResonance(wxScrollEvent& event);
    void OnKnobPresence(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    // These pointers are null before creation; showing and sending both go through them, so
    // creation must come first.
    kwxControl* m_pOutputAdjust = nullptr;
    kwxControl* m_pResonance = nullptr;
    kwxControl* m_pPresence = nullptr;
};
