#pragma once
// The output-transformer editor without its window. Five sliders are bound to
// fields 2..6 of the TRANSFORMER_SET (every move is written at once; opening
// writes the limited values back), the matching is named in words, and the
// drive/flux loop of the hidden picture is computed here as points.
#include <string>
#include <vector>

#include "kwxEditorProtocol.h"
#include "kwxEditorSlider.h"
#include "kwxcTransformer.h"

struct kwxEditorPoint
{
    float x;
    float y;
};

// The drive/flux loop of a transformer record in a width x height picture:
// 1000 points, ten periods of a sine drive (x) against the saturated core flux
// (y, positive upward), from a freshly set up single-precision model at 44100 Hz.
std::vector<kwxEditorPoint> kwxTransformerLoop(const TRANSFORMER_SET& set, int width, int height);

class TweakModuleTransformerCore : public kwxTweakEditorCore
{
public:
    // Slider indexes, top to bottom.
    enum Slider
    {
        kMatching,
        kPrimaryHighPass,
        kSecondaryLowPass,
        kDirectContribution,
        kFluxLeakage,
        kSliderCount
    };
    static const kwxEditorSliderSpec kSliderSpecs[kSliderCount];
    static constexpr int kPictureId = 10039;
    static constexpr int kPictureSize = 200;
    static constexpr const char* kPictureFile = "skins/200x200.png_";
    static constexpr int kDoneId = 10027;
    static constexpr float kDefaultLeakage = 0.0003f;

    TweakModuleTransformerCore();

    // Binds the record: leakage 0 becomes 0.0003, an unset matching is
    // derived from the size class, every slider takes (and writes back) its
    // limited field, then the matching is named.
    void setStruct(TRANSFORMER_SET* set);
    // A value the user set on the slider with that control identifier.
    void onSlider(int id, float value);

    // The matching word of a value (strictly below each bound).
    static const char* matchingWord(float v);
    // The matching that gives the size class's saturation: 0.5 for a class of
    // 0 or below, else ln(class / 3) / 6 + 0.5.
    static float derivedMatching(int sizeClass);
    // "(" word ") %0.2f" for the Matching slider's current value; also its format.
    void sayMatching();

    // The picture's points from the bound record (empty when none is bound).
    std::vector<kwxEditorPoint> picture(int width = kPictureSize, int height = kPictureSize) const;

    const kwxEditorSlider& slider(int index) const { return m_sliders[index]; }
    kwxEditorSlider* sliderById(int id);
    TRANSFORMER_SET* record() const { return m_set; }

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // the sliders have written everything

private:
    TRANSFORMER_SET* m_set = nullptr;
    std::vector<kwxEditorSlider> m_sliders;
};
