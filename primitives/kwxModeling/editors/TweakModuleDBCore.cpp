/*
 * Edits one dB level and keeps a module's gain and compensation arrays in step with it. setStruct
 * selects single or double precision and binds the slider; each onSlider call then changes the
 * level before writeArrays derives both factors from it.
 */
#include "TweakModuleDBCore.h"

#include <atomic>

#include "kwxFilterMath.h"
#include "kwxTweakList.h"

const kwxEditorSliderSpec TweakModuleDBCore::kLevelSpec = {10001, "Level", -32.0f, 32.0f, -1.0f, "%.2f dB", nullptr};

TweakModuleDBCore::TweakModuleDBCore() : m_slider(kLevelSpec)
{
    m_slider.setValue(0.0f);
}

// The double pointers are cleared so that just one precision is bound at a time; m_double tells
// writeArrays and tweakType which.
void TweakModuleDBCore::setStruct(float32le* level, float* gain, float* compensation, int channels)
{
    m_gainF = gain;
    m_compensationF = compensation;
    m_gainD = nullptr;
    m_compensationD = nullptr;
    m_channels = channels;
    m_double = false;
    m_slider.bind(level);
}

void TweakModuleDBCore::setStruct(float32le* level, double* gain, double* compensation, int channels)
{
    m_gainF = nullptr;
    m_compensationF = nullptr;
    m_gainD = gain;
    m_compensationD = compensation;
    m_channels = channels;
    m_double = true;
    m_slider.bind(level);
}

void TweakModuleDBCore::onSlider(float dB)
{
    m_slider.setValue(dB);
    writeArrays();
}

void TweakModuleDBCore::writeArrays()
{
    // With no channels the level has still changed, but there are no array entries to write.
    if (m_channels < 1)
        return;
    const float gain = kwxDbToGain(m_slider.getValue());
    // A gain of 2.0 gives a compensation of 0.5; a gain of zero gives 1.0 instead of a division by
    // zero.
    const float compensation = gain == 0.0f ? 1.0f : 1.0f / gain;
    for (int i = 0; i < m_channels; ++i) {
        if (m_double) {
            if (m_gainD != nullptr)
                std::atomic_ref<double>(m_gainD[i]).store(double(gain), std::memory_order_relaxed);
            if (m_compensationD != nullptr)
                std::atomic_ref<double>(m_compensationD[i]).store(double(compensation), std::memory_order_relaxed);
        } else {
            if (m_gainF != nullptr)
                std::atomic_ref<float>(m_gainF[i]).store(gain, std::memory_order_relaxed);
            if (m_compensationF != nullptr)
                std::atomic_ref<float>(m_compensationF[i]).store(compensation, std::memory_order_relaxed);
        }
    }
}

int TweakModuleDBCore::tweakType() const
{
    return m_double ? kwxTweakList::kLevelDouble : kwxTweakList::kLevelFloat;
}

void TweakModuleDBCore::end(kwxEditorEnd) {}
