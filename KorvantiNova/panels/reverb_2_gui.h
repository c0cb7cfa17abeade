#pragma once
// The studio reverb's panel: five knobs, and three character buttons that
// open the filter-band editor on the reverb's character filters.
#include "kvnModulePanel.h"

class kwxControl;

class reverb_2_gui : public kvnModulePanel
{
public:
    reverb_2_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);

    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobLength(wxScrollEvent& event);
    void OnKnobWet(wxScrollEvent& event);
    void OnKnobPredelay(wxScrollEvent& event);
    void OnKnobModulation(wxScrollEvent& event);
    void OnKnobDamping(wxScrollEvent& event);
    void OnButtonChar1(wxCommandEvent& event);
    void OnButtonChar2(wxCommandEvent& event);
    void OnButtonChar3(wxCommandEvent& event);

private:
    kwxControl* m_length = nullptr;
    kwxControl* m_wet = nullptr;
    kwxControl* m_predelay = nullptr;
    kwxControl* m_modulation = nullptr;
    kwxControl* m_damping = nullptr;
};
