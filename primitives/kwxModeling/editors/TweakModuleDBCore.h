#pragma once
// The level editor without its window. One linear slider (-32..32 dB) is bound
// to the stored level; every move also rewrites, for every channel, the
// module's gain array (kwxDbToGain) and compensation array (1 / gain). The
// audio thread reads those arrays, so they are written with relaxed atomic
// stores. Opening never touches them, and the module is not prepared again.
#include "kwxEditorProtocol.h"
#include "kwxEditorSlider.h"

class TweakModuleDBCore : public kwxTweakEditorCore
{
public:
    static const kwxEditorSliderSpec kLevelSpec;
    static constexpr int kDoneId = 10027;

    TweakModuleDBCore();

    // The single-precision (type 20) and double-precision (type 23) forms.
    void setStruct(float32le* level, float* gain, float* compensation, int channels);
    void setStruct(float32le* level, double* gain, double* compensation, int channels);
    // The slider moved: the level follows (binding), then the arrays.
    void onSlider(float dB);

    const kwxEditorSlider& slider() const { return m_slider; }

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // nothing left to write

private:
    void writeArrays();

    kwxEditorSlider m_slider;
    float* m_gainF = nullptr;
    float* m_compensationF = nullptr;
    double* m_gainD = nullptr;
    double* m_compensationD = nullptr;
    int m_channels = 0;
    bool m_double = false;
};
