/*
 * Declares a panel whose handlers each serve one control and ignore the event's content, reading
 * the control through its member pointer instead. Those pointers are filled in
 * OnCreatePanelAndControls, which therefore has to run before a handler or OnReflectPresetOnGUI
 * can have any effect on the controls.
 */
#pragma once
// The phaser stomp box: seven knobs and the sine/ramp pair, a radio set of
// two latching buttons that choose the sweep's wave.
#include "kvnModulePanel.h"

class fx_03_gui : public kvnModulePanel
{
public:
    fx_03_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~fx_03_gui() override;

    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFromFreq(wxScrollEvent& event);
    void OnKnobToFreq(wxScrollEvent& event);
    void OnKnobRate(wxScrollEvent& event);
    void OnKnobFeedback(wxScrollEvent& event);
    void OnKnobDepth(wxScrollEvent& event);
    void OnKnobColoringAmount(wxScrollEvent& event);
    void OnKnobStereo(wxScrollEvent& event);
    void OnButtonSine(wxCommandEvent& event);
    void OnButtonRamp(wxCommandEvent& event);

private:
    // Each pointer stays null until the panel is created, and also afterwards if the skin lacks
    // the control or gives it another class; the base class helpers skip a null control.
    kwxControl* m_pFromFreq = nullptr;
    kwxControl* m_pToFreq = nullptr;
    kwxControl* m_pRate = nullptr;
    kwxControl* m_pFeedback = nullptr;
    kwxControl* m_pDepth = nullptr;
    kwxControl* m_pColoringAmount = nullptr;
    kwxControl* m_pStereo = nullptr;
    kwxPushButton* m_pSine = nullptr;
    kwxPushButton* m_pRamp = nullptr;
};
