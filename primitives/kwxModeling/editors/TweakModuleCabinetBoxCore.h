#pragma once
// The cabinet-size editor without its window. Width, height and depth show in
// inches (stored x 100 / 2.56); the sliders hold shown values only, and the
// record is written once, by "Done". The close box writes nothing; the speaker
// count (field 4) is never touched here.
#include "kwxEditorProtocol.h"
#include "kwxEditorRecords.h"
#include "kwxEditorSlider.h"

class TweakModuleCabinetBoxCore : public kwxTweakEditorCore
{
public:
    enum Slider
    {
        kWidth,
        kHeight,
        kDepth,
        kSliderCount
    };
    static const kwxEditorSliderSpec kSliderSpecs[kSliderCount];
    static constexpr int kDoneId = 10027;
    // Where its log lines come from.
    static constexpr const char* kLogSource = "primitives/kwxModeling/TweakModuleCabinetBox";

    TweakModuleCabinetBoxCore();

    static float toInches(float stored);  // stored x 100 / 2.56, in double precision
    static float toStored(float inches);  // inches x 2.56 / 100, in double precision

    void setStruct(CABINETBOX_SET* set);
    void onSlider(int id, float inches);

    const kwxEditorSlider& slider(int index) const { return m_sliders[index]; }
    kwxEditorSlider* sliderById(int id);
    float shownWidth() const { return m_width; }
    float shownHeight() const { return m_height; }
    float shownDepth() const { return m_depth; }

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // Done writes fields 3, 2, 1; the close box nothing

private:
    CABINETBOX_SET* m_set = nullptr;
    kwxEditorSlider m_sliders[kSliderCount];
    float m_width = 1.0f;
    float m_height = 1.0f;
    float m_depth = 1.0f;
};
