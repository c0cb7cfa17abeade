#pragma once
// The eight-band graphic equaliser's panel: a gain slider per band with a
// tip naming gain and frequency, a reset to 0 dB and a tweak button that opens
// the filter-band editor on the band's filter.
#include "kvnModulePanel.h"

class kwxControl;

class fx_gr8_gui : public kvnModulePanel
{
public:
    static constexpr int kBands = 8;
    static const int kGainIds[kBands];
    static const int kFrequencyIds[kBands];

    fx_gr8_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);

    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    // Band b = 0 ... 7 (band N is b = N - 1).
    void onSlider(int b);
    void onReset(int b);
    void onTweak(int b);
    kwxControl* slider(int b) const { return m_sliders[b]; }

private:
    void OnSlider(wxScrollEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnTweak(wxCommandEvent& event);
    void showTip(int b, float gain, bool show);

    kwxControl* m_sliders[kBands] = {};
    wxWindow* m_resets[kBands] = {};
    wxWindow* m_tweaks[kBands] = {};
};
