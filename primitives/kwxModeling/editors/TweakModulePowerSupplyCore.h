#pragma once
// The power-supply editor without its window: a choice of the six built-in
// templates and four sliders bound to the RECTIFIER_SET. Everything is written
// at once (no cancel); both ways of closing keep it.
#include "kwxEditorProtocol.h"
#include "kwxEditorSlider.h"
#include "kwxcPowerSupply.h"

class TweakModulePowerSupplyCore : public kwxTweakEditorCore
{
public:
    enum Slider
    {
        kDrain,
        kCharge,
        kCapacitor,
        kInfluence,
        kSliderCount
    };
    static const kwxEditorSliderSpec kSliderSpecs[kSliderCount];
    static constexpr int kTemplateCount = 6;
    static const char* const kTemplateNames[kTemplateCount]; // translated by the dialog
    static constexpr int kTemplateId = 10119;
    static constexpr const char* kTemplateTooltip = "Load a template for the settings below.";
    static constexpr int kApplyId = 10027;

    TweakModulePowerSupplyCore();

    // Binds the record: a capacitor below 1 becomes 15, the template entry of
    // byte 0 is selected (none when it matches no entry), the sliders are
    // enabled unless the template is 0 and bound, and a supply that is not
    // enabled is enabled with sag 0.25.
    void setStruct(RECTIFIER_SET* set);
    // The user picked template n: writes it and binds the record again.
    void onTemplate(int n);
    void onSlider(int id, float value);

    int templateSelection() const { return m_selection; } // -1: none
    bool slidersEnabled() const { return m_sliders[0].enabled(); }
    const kwxEditorSlider& slider(int index) const { return m_sliders[index]; }
    kwxEditorSlider* sliderById(int id);

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // the record holds every edit already

private:
    RECTIFIER_SET* m_set = nullptr;
    kwxEditorSlider m_sliders[kSliderCount];
    int m_selection = -1;
};
