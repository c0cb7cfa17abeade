/*
 * Splits a signed coefficient into a magnitude and a sign flag, and joins them again whenever
 * either one changes.
 */
#include "TweakModuleNFBCore.h"

#include <cmath>

#include "kwxTweakList.h"

const kwxEditorSliderSpec TweakModuleNFBCore::kCoefficientSpec = {
    10001, "Coefficient", 0.0f, 10.0f, 5.0f, "%.2f",
    "The coefficient is an adjustment in regard to the actual feedback according to specification."};

TweakModuleNFBCore::TweakModuleNFBCore() : m_slider(kCoefficientSpec) {}

void TweakModuleNFBCore::setStruct(float32le* coefficient, II_miscCoreAccess* module)
{
    m_coefficient = coefficient;
    m_module = module;
    // With no coefficient the slider and the flag keep their earlier values, and assimilate() does
    // nothing.
    if (coefficient == nullptr)
        return;
    const float x = kwxSanitizeFloat(coefficient->getRaw());
    // For example, -2.5 sets the flag and puts 2.5 on the slider; assimilate() writes it back as 0
    // - 2.5.
    m_inverted = x < 0.0f;
    m_slider.setValue(std::fabs(x));
}

void TweakModuleNFBCore::assimilate()
{
    if (m_coefficient == nullptr)
        return;
    const float v = m_slider.getValue();
    *m_coefficient = m_inverted ? 0.0f - v : v;
}

void TweakModuleNFBCore::onSlider(float value)
{
    m_slider.setValue(value);
    assimilate();
}

void TweakModuleNFBCore::onInverted(bool ticked)
{
    m_inverted = ticked;
    assimilate();
}

int TweakModuleNFBCore::tweakType() const
{
    return kwxTweakList::kFeedback;
}

void TweakModuleNFBCore::end(kwxEditorEnd how)
{
    // Any other ending skips this last write but does not undo what the handlers have already
    // written.
    if (how == kwxEditorEnd::Done)
        assimilate();
}
