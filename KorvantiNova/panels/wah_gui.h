/*
 * The handlers are public members because the .cpp file binds them by member pointer, and each one
 * sends just the parameter of its own control. Apart from the control pointers the class keeps no
 * state: values are read from the core whenever a preset is shown.
 */
#pragma once
// The wah: seven knobs, the type set (BPM, MIDI, Smart, Auto; the amount
// knob follows the type) and the filter set (low-, band-, high-pass).
#include "kvnModulePanel.h"

class wah_gui : public kvnModulePanel
{
public:
    wah_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~wah_gui() override;

    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFromFreq(wxScrollEvent& event);
    void OnKnobFromQ(wxScrollEvent& event);
    void OnKnobToFreq(wxScrollEvent& event);
    void OnKnobToQ(wxScrollEvent& event);
    void OnKnobAmount(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);
    void OnKnobOvertones(wxScrollEvent& event);
    void OnButtonBpm(wxCommandEvent& event);
    void OnButtonMidi(wxCommandEvent& event);
    void OnButtonSmart(wxCommandEvent& event);
    void OnButtonAuto(wxCommandEvent& event);
    void OnButtonLP(wxCommandEvent& event);
    void OnButtonBP(wxCommandEvent& event);
    void OnButtonHP(wxCommandEvent& event);

private:
    // Shared by the four type buttons, which have to refresh the amount knob as well; the filter
    // buttons send their value directly.
    void selectType(kwxPushButton* button, int type);

    // These pointers stay null until OnCreatePanelAndControls has looked the controls up.
    kwxControl* m_pFromFreq = nullptr;
    kwxControl* m_pFromQ = nullptr;
    kwxControl* m_pToFreq = nullptr;
    kwxControl* m_pToQ = nullptr;
    kwxControl* m_pAmount = nullptr;
    kwxControl* m_pMix = nullptr;
    kwxControl* m_pOvertones = nullptr;
    kwxPushButton* m_pTypeBpm = nullptr;
    kwxPushButton* m_pTypeMidi = nullptr;
    kwxPushButton* m_pTypeSmart = nullptr;
    kwxPushButton* m_pTypeAuto = nullptr;
    kwxPushButton* m_pLowPass = nullptr;
    kwxPushButton* m_pBandPass = nullptr;
    kwxPushButton* m_pHighPass = nullptr;
};
