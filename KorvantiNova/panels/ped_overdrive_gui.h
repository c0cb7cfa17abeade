#pragma once
// The overdrive pedal: six knobs and the germanium switch, the one control
// of the four stomp boxes that the host is not told about.
#include "kvnModulePanel.h"

class ped_overdrive_gui : public kvnModulePanel
{
public:
    ped_overdrive_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                      wxPoint& position);
    ~ped_overdrive_gui() override;

    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDrive(wxScrollEvent& event);
    void OnKnobTone(wxScrollEvent& event);
    void OnKnobVolume(wxScrollEvent& event);
    void OnButtonGermanium(wxCommandEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);

private:
    kwxControl* m_pDrive = nullptr;
    kwxControl* m_pTone = nullptr;
    kwxControl* m_pVolume = nullptr;
    kwxPushButton* m_pGermanium = nullptr;
    kwxControl* m_pBass = nullptr;
    kwxControl* m_pMid = nullptr;
    kwxControl* m_pMix = nullptr;
};
