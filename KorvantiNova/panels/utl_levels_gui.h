#pragma once
// The level tool's panel: two output meters, the trim knob and the learn,
// which for five seconds sets the trim so that the input peak comes out at 0 dB.
#include "kvnLevelsLearn.h"
#include "kvnModulePanel.h"

#include <wx/timer.h>

class kwxControl;
class kwxPushButton;

class utl_levels_gui : public kvnModulePanel
{
public:
    static constexpr int kTimerId = 100;
    static constexpr int kTickMs = 100;

    utl_levels_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~utl_levels_gui() override;

    int OnGetButtonsMask() override;
    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobLevel(wxScrollEvent& event);
    void OnButtonLearn(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    // One meter and learn tick now (what the timer runs).
    void tick();
    const kvnLevelsLearn& learn() const { return m_learn; }
    wxTimer* timer() const { return m_timer; }

private:
    kwxControl* m_left = nullptr;
    kwxControl* m_right = nullptr;
    kwxControl* m_level = nullptr;
    wxTimer* m_timer = nullptr;
    kvnLevelsLearn m_learn;
    kwxPushButton* m_learnButton = nullptr;
};
