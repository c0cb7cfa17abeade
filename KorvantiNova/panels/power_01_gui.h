/*
 * Declares a panel whose two knob pointers are set at creation and then used for showing and for
 * sending.
 */
#pragma once
// The generic power amplifier: drive and output.
#include "kvnModulePanel.h"

class power_01_gui : public kvnModulePanel
{
public:
    power_01_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~power_01_gui() override;

    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDrive(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    // Stays null until OnCreatePanelAndControls has looked the knob up.
    kwxControl* m_pDrive = nullptr;
    kwxControl* m_pOutputAdjust = nullptr;
};
