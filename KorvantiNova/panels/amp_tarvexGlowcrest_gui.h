#pragma once
// The two-channel amplifier with its reverb: gains, tone stack, reverb,
// resonance, presence and output knobs and four latching buttons (channel,
// bright, volume and gain boosts). Bright works on Clean only, the second
// gain and the boosts on Lead only. The preamplifier's panel is this one
// without resonance and presence.
#include "kvnModulePanel.h"

class amp_tarvexGlowcrest_gui : public kvnModulePanel
{
public:
    amp_tarvexGlowcrest_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                            wxPoint& position);
    ~amp_tarvexGlowcrest_gui() override;

    void OnEnableDisableControls() override;
    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    wxPoint getPreferredButtonPosition() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFirstGain(wxScrollEvent& event);
    void OnKnobSecondGain(wxScrollEvent& event);
    void OnKnobReverb(wxScrollEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnButtonChannel(wxCommandEvent& event);
    void OnButtonBright(wxCommandEvent& event);
    void OnButtonVolumeBoost(wxCommandEvent& event);
    void OnButtonGainBoost(wxCommandEvent& event);
    void OnKnobResonance(wxScrollEvent& event);
    void OnKnobPresence(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

protected:
    // The preamplifier's form: its own skin names, no power-stage knobs.
    amp_tarvexGlowcrest_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                            wxPoint& position, const char* xrcPanel, bool powerStage);

private:
    const char* m_xrcPanel;
    bool m_bPowerStage;
    kwxControl* m_pOutputAdjust = nullptr;
    kwxControl* m_pFirstGain = nullptr;
    kwxControl* m_pSecondGain = nullptr;
    kwxControl* m_pBass = nullptr;
    kwxControl* m_pMid = nullptr;
    kwxControl* m_pTreble = nullptr;
    kwxControl* m_pReverb = nullptr;
    kwxControl* m_pResonance = nullptr;
    kwxControl* m_pPresence = nullptr;
    kwxPushButton* m_pChannel = nullptr;
    kwxPushButton* m_pBright = nullptr;
    kwxPushButton* m_pVolumeBoost = nullptr;
    kwxPushButton* m_pGainBoost = nullptr;
};
