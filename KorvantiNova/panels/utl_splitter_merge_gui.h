#pragma once
// Where chains A and B meet: a pan per chain, the blend with its "A/B" label,
// the invert switch of chain B and a reset of the blend.
#include "kvnModulePanel.h"

class kwxControl;
class kwxPushButton;
class kwxStaticText;

class utl_splitter_merge_gui : public kvnModulePanel
{
public:
    utl_splitter_merge_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                           wxPoint& position);

    int OnGetButtonsMask() override;
    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobPanA(wxScrollEvent& event);
    void OnKnobPanB(wxScrollEvent& event);
    void OnSliderMix(wxScrollEvent& event);
    void OnButtonInvert(wxCommandEvent& event);
    void OnButtonResetBlend(wxCommandEvent& event);

private:
    void showBlend(float blend);

    kwxControl* m_panA = nullptr;
    kwxControl* m_panB = nullptr;
    kwxControl* m_blend = nullptr;
    kwxPushButton* m_invert = nullptr;
    kwxStaticText* m_blendLabel = nullptr;
};
