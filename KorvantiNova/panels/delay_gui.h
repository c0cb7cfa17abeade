#pragma once
// The echo: delay time with its tempo in the value tip, the direct tap and
// three further taps, feedback, depth, mix and a tap-tempo button. One XRC
// panel serves both delay modules; a two-tap module's panel drops the knobs
// and captions of taps 2 and 3.
#include "kvnModulePanel.h"

class delay_gui : public kvnModulePanel
{
public:
    delay_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~delay_gui() override;

    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDelay(wxScrollEvent& event);
    void OnKnobTapDirect(wxScrollEvent& event);
    void OnKnobTap1(wxScrollEvent& event);
    void OnKnobTap2(wxScrollEvent& event);
    void OnKnobTap3(wxScrollEvent& event);
    void OnKnobFeedback(wxScrollEvent& event);
    void OnKnobDepth(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);
    void OnButtonTap(wxCommandEvent& event);

    // The delay knob's tip for a time in ms: the time and its tempo, whole
    // numbers; "–" for the tempo of a time of 0 or below.
    static wxString tempoTip(float ms);

private:
    void renewTip(bool showNow);

    kwxControl* m_pDelay = nullptr;
    kwxControl* m_pTapDirect = nullptr;
    kwxControl* m_pTap1 = nullptr;
    kwxControl* m_pTap2 = nullptr;
    kwxControl* m_pTap3 = nullptr;
    kwxControl* m_pFeedback = nullptr;
    kwxControl* m_pMix = nullptr;
    kwxControl* m_pDepth = nullptr;
    kwxPushButton* m_pTap = nullptr;
};
