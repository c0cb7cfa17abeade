#pragma once
// The negative-feedback editor without its window. The module's signed
// feedback coefficient shows as a magnitude (slider 0..10, 1 = as designed) and
// a sign ("Inverted"); the slider is not bound, so opening writes nothing.
// A slider move, a click on the box and "Done" write the signed value; the
// close box writes nothing.
#include "kwxEditorProtocol.h"
#include "kwxEditorSlider.h"

class II_miscCoreAccess;

class TweakModuleNFBCore : public kwxTweakEditorCore
{
public:
    static const kwxEditorSliderSpec kCoefficientSpec;
    static constexpr int kInvertedId = 10110;
    static constexpr int kDoneId = 10027;
    static constexpr const char* kInvertedTooltip =
        "Checking this box actually invertes the phase of the feedback,\nmaking it \"positive\". In small amounts "
        "this will add pleasing distortion\nto the stage, but if going over a certain limit it will cause\n"
        "excessive feedback noise!";

    TweakModuleNFBCore();

    // Shows the coefficient: ticked when below 0, the slider at |x| (limited).
    void setStruct(float32le* coefficient, II_miscCoreAccess* module);
    void onSlider(float value);     // then writes the signed value
    void onInverted(bool ticked);   // then writes the signed value
    // Writes 0 - v when ticked, else v (so 0 ticked is +0).
    void assimilate();

    const kwxEditorSlider& slider() const { return m_slider; }
    bool inverted() const { return m_inverted; }
    II_miscCoreAccess* module() const { return m_module; }

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // Done writes; the close box does not

private:
    float32le* m_coefficient = nullptr;
    II_miscCoreAccess* m_module = nullptr;
    kwxEditorSlider m_slider;
    bool m_inverted = false;
};
