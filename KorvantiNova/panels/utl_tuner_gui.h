#pragma once
// The tuner's panel: the reference knob, silence and noise, and a live
// display (needle gauge and strobe) drawn into the skin's pictures on a
// one-shot timer. While this panel exists the tuner measures.
#include "kvnTunerDisplay.h"
#include "kvnModulePanel.h"

#include <memory>
#include <wx/timer.h>

class kwxControl;
class kwxFontBunch;
class kwxPushButton;
class kwxStaticBitmap;

class utl_tuner_gui : public kvnModulePanel
{
public:
    static constexpr int kTimerId = 99;
    static constexpr int kTickMs = 100;
    static constexpr int kIdleTickMs = 1000; // while the tuner is bypassed

    utl_tuner_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~utl_tuner_gui() override;

    int OnGetButtonsMask() override;
    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnTimer(wxTimerEvent& event);
    void OnKnobA(wxScrollEvent& event);
    void OnButtonSilence(wxCommandEvent& event);
    void OnButtonNoise(wxCommandEvent& event);

    // One display tick now (what the timer runs).
    void tick();
    const kvnTunerDisplay& display() const { return m_display; }
    const KvnTunerTick& lastTick() const { return m_lastTick; }
    wxTimer* timer() const { return m_timer; }
    kwxStaticBitmap* graph() const { return m_graph; }
    kwxStaticBitmap* strobe() const { return m_strobe; }

private:
    wxString noteName(int note);
    void drawName(kwxBitmap* raster, const wxString& name, int x, int y, int size, bool bold, const wxColour& colour);
    void restart(int ms);

    wxTimer* m_timer = nullptr;
    kwxStaticBitmap* m_graph = nullptr;
    kwxStaticBitmap* m_strobe = nullptr;
    std::unique_ptr<kwxBitmap> m_graphTemplate;
    std::unique_ptr<kwxBitmap> m_strobeTemplate;
    std::unique_ptr<kwxFontBunch> m_fonts;
    kwxControl* m_reference = nullptr;
    kwxPushButton* m_silence = nullptr;
    kwxPushButton* m_noise = nullptr;
    kvnTunerDisplay m_display;
    KvnTunerTick m_lastTick;
};
