#pragma once
// The three-channel amplifier: the gains as film strips whose labels follow
// the channel, master, tone stack, output, a three-position channel knob and
// three channel buttons. Every channel change reads the whole panel back.
#include "kvnModulePanel.h"

class kwxFilmStripControl;

class amp_tarvexZephron_gui : public kvnModulePanel
{
public:
    amp_tarvexZephron_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                          wxPoint& position);
    ~amp_tarvexZephron_gui() override;

    void OnEnableDisableControls() override;
    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    wxPoint getPreferredButtonPosition() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFirstGain(wxScrollEvent& event);
    void OnKnobSecondGain(wxScrollEvent& event);
    void OnKnobMaster(wxScrollEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnButtonSelectUltra(wxCommandEvent& event);
    void OnButtonSelectCrunch(wxCommandEvent& event);
    void OnButtonSelectClean(wxCommandEvent& event);
    void OnKnobChannel(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

    // The channel parameter of a knob position (2 Ultra, 1 Crunch, 0 Clean), or -1.
    static int channelParam(int position);

private:
    void selectChannel(int param);

    kwxControl* m_pOutputAdjust = nullptr;
    kwxFilmStripControl* m_pFirstGain = nullptr;
    kwxFilmStripControl* m_pSecondGain = nullptr;
    kwxControl* m_pMaster = nullptr;
    kwxControl* m_pBass = nullptr;
    kwxControl* m_pMid = nullptr;
    kwxControl* m_pTreble = nullptr;
    kwxControl* m_pChannel = nullptr;
};
