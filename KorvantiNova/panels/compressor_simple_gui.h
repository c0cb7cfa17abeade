#pragma once
// The compressor stomp box: four knobs and a gain-reduction meter that a
// timer of the panel's own refreshes, first 50 ms after construction, then
// 100 ms after the end of each tick.
#include "kvnModulePanel.h"

#include <wx/timer.h>

class compressor_simple_gui : public kvnModulePanel
{
public:
    static constexpr int kTimerId = 100;
    static constexpr int kFirstTickMs = 50;
    static constexpr int kTickMs = 100;

    compressor_simple_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                          wxPoint& position);
    ~compressor_simple_gui() override;

    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnTimer(wxTimerEvent& event);
    void OnKnobCompression(wxScrollEvent& event);
    void OnKnobThreshold(wxScrollEvent& event);
    void OnKnobAttackMs(wxScrollEvent& event);
    void OnKnobVolume(wxScrollEvent& event);

    // The meter's value for a gain reduction in dB: a 24 dB reduction fills
    // it, a bypassed module shows none.
    static float meterValue(float reductionDb, bool enabled);
    wxTimer* getTimer() const { return m_pTimer; }
    kwxControl* getMeter() const { return m_pMeter; }

private:
    kwxControl* m_pCompression = nullptr;
    kwxControl* m_pThreshold = nullptr;
    kwxControl* m_pAttack = nullptr;
    kwxControl* m_pVolume = nullptr;
    wxTimer* m_pTimer = nullptr;
    kwxControl* m_pMeter = nullptr;
    bool m_bBusy = false;
};
