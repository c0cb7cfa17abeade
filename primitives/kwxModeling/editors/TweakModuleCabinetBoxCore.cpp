/*
 * Edits a cabinet's size in inches on private copies of the three stored values. setStruct
 * converts the record and binds the sliders to the copies, onSlider changes only those, and end
 * converts back into the record when the editor closes through Done. The record must therefore
 * stay alive until end has run.
 */
#include "TweakModuleCabinetBoxCore.h"

#include "kwxTweakList.h"
#include "ulxLog.h"

const kwxEditorSliderSpec TweakModuleCabinetBoxCore::kSliderSpecs[kSliderCount] = {
    {10000, "Width", 8.0f, 40.0f, -1.0f, "%.2f\"", nullptr},
    {10001, "Height", 8.0f, 40.0f, -1.0f, "%.2f\"", nullptr},
    {10002, "Depth", 4.0f, 20.0f, -1.0f, "%.2f\"", nullptr},
};

TweakModuleCabinetBoxCore::TweakModuleCabinetBoxCore()
    : m_sliders{kwxEditorSlider(kSliderSpecs[0]), kwxEditorSlider(kSliderSpecs[1]), kwxEditorSlider(kSliderSpecs[2])}
{
}

// A stored 0.256 becomes 0.256 x 100 / 2.56 = 10 inches, and toStored turns 10 back into 0.256.
float TweakModuleCabinetBoxCore::toInches(float stored)
{
    return static_cast<float>(double(stored) * 100.0 / 2.56);
}

float TweakModuleCabinetBoxCore::toStored(float inches)
{
    return static_cast<float>(double(inches) * 2.56 / 100.0);
}

void TweakModuleCabinetBoxCore::setStruct(CABINETBOX_SET* set)
{
    quarkScopeLog scope(kLogSource, __LINE__, "setStruct");
    m_set = set;
    // Without a record the sliders are released, and end then finds no record to write.
    if (set == nullptr) {
        for (kwxEditorSlider& s : m_sliders)
            s.unbind();
        return;
    }
    m_depth = toInches(set->depth);
    m_height = toInches(set->height);
    m_width = toInches(set->width);
    // Logged before the sliders are bound, so these are the plain converted sizes.
    if (IsUlxLoggingEnabled())
        ulxLogAllFields(kLogSource, __LINE__, ULX_LOG_VERBOSE, "Cabinet before editing: D %.1f x H %.1f x W %.1f",
                        double(m_depth), double(m_height), double(m_width));
    m_sliders[kWidth].bind(&m_width);
    m_sliders[kHeight].bind(&m_height);
    m_sliders[kDepth].bind(&m_depth);
}

kwxEditorSlider* TweakModuleCabinetBoxCore::sliderById(int id)
{
    for (kwxEditorSlider& s : m_sliders)
        if (s.spec().id == id)
            return &s;
    return nullptr;
}

void TweakModuleCabinetBoxCore::onSlider(int id, float inches)
{
    if (kwxEditorSlider* s = sliderById(id))
        s->setValue(inches);
}

int TweakModuleCabinetBoxCore::tweakType() const
{
    return kwxTweakList::kCabinetBox;
}

void TweakModuleCabinetBoxCore::end(kwxEditorEnd how)
{
    if (how == kwxEditorEnd::CloseBox) {
        quarkScopeLog scope(kLogSource, __LINE__, "OnCloseWindow");
        return;
    }
    // Done reads each slider and converts it, so 20 inches is stored as 20 x 2.56 / 100 = 0.512.
    // With no record only the scope log is made.
    quarkScopeLog scope(kLogSource, __LINE__, "OnSDoneClick");
    if (m_set == nullptr)
        return;
    const float depth = m_sliders[kDepth].getValue();
    const float width = m_sliders[kWidth].getValue();
    const float height = m_sliders[kHeight].getValue();
    m_set->depth = toStored(depth);
    m_set->width = toStored(width);
    m_set->height = toStored(height);
    if (IsUlxLoggingEnabled())
        ulxLogAllFields(kLogSource, __LINE__, ULX_LOG_VERBOSE, "Cabinet after editing: D %.1f x H %.1f x W %.1f",
                        double(depth), double(height), double(width));
}
