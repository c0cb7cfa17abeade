/*
 * Declares a panel that sends seven knobs to the core through one handler each and reads them back
 * together when a preset is shown.
 */
#pragma once
// The chorus stomp box: seven knobs, each sent and reported as it moves.
#include "kvnModulePanel.h"

class chorus_gui : public kvnModulePanel
{
public:
    chorus_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~chorus_gui() override;

    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDelay(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);
    void OnKnobFeedback(wxScrollEvent& event);
    void OnKnobSpeed(wxScrollEvent& event);
    void OnKnobDepth(wxScrollEvent& event);
    void OnKnobWidth(wxScrollEvent& event);
    void OnKnobColoring(wxScrollEvent& event);

private:
    // These stay null until OnCreatePanelAndControls looks the controls up, so a readback before
    // that has no knobs to show values on.
    kwxControl* m_pDelay = nullptr;
    kwxControl* m_pMix = nullptr;
    kwxControl* m_pFeedback = nullptr;
    kwxControl* m_pSpeed = nullptr;
    kwxControl* m_pDepth = nullptr;
    kwxControl* m_pWidth = nullptr;
    kwxControl* m_pColoring = nullptr;
};
