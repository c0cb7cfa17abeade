/*
 * Holds the slider state of the tube constants page apart from its window and carries each move
 * into the record. setStruct keeps a pointer to the record, not a copy, so the record must outlive
 * the editing.
 */
#include "TubeinternalpropertiesCore.h"

#include "kwxTweakList.h"

// Rows are looked up by Slider value, so their order must follow that enum and not the ids: EX
// with 10002 stands before KG1 with 10001.
const kwxEditorSliderSpec TubeinternalpropertiesCore::kSliderSpecs[kSliderCount] = {
    {10000, "MU", 2.0f, 150.0f, 1.0f, "%.02f", nullptr},
    {10002, "EX", 1.0f, 3.0f, 3.0f, "%.05f", nullptr},
    {10001, "KG1", 500.0f, 3000.0f, 3.0f, "%.02f", nullptr},
    {10003, "KP", 20.0f, 3000.0f, 5.0f, "%.02f", nullptr},
    {10004, "KVB", 10.0f, 2000.0f, 3.0f, "%.02f", nullptr},
    {10005, "Grid-Plate capacitance", 0.1f, 10.0f, 4.0f, "%.02f pFarad", nullptr},
};

namespace {
constexpr float kPico = 1e-12f;
}

TubeinternalpropertiesCore::TubeinternalpropertiesCore()
    : m_sliders{kwxEditorSlider(kSliderSpecs[0]), kwxEditorSlider(kSliderSpecs[1]), kwxEditorSlider(kSliderSpecs[2]),
                kwxEditorSlider(kSliderSpecs[3]), kwxEditorSlider(kSliderSpecs[4]), kwxEditorSlider(kSliderSpecs[5])}
{
}

void TubeinternalpropertiesCore::setStruct(TUBE_SET* record)
{
    m_record = record;
    if (record == nullptr)
        return;
    m_sliders[kMu].bind(&record->mu);
    m_sliders[kEx].bind(&record->ex);
    m_sliders[kKg1].bind(&record->kg1);
    m_sliders[kKp].bind(&record->kp);
    m_sliders[kKvb].bind(&record->kvb);
    // Shown in pF, bound to nothing: opening leaves the stored value alone.
    m_sliders[kGridPlate].setValue(kwxSanitizeFloat(record->gridPlateCapacitance.getRaw()) / kPico);
}

void TubeinternalpropertiesCore::onSlider(Slider s, float value)
{
    if (s < 0 || s >= kSliderCount)
        return;
    // The capacitance slider has no binding, so its value is scaled here: 2.4 pF is stored as
    // 2.4e-12.
    m_sliders[s].setValue(value);
    if (s == kGridPlate && m_record != nullptr)
        m_record->gridPlateCapacitance = m_sliders[kGridPlate].getValue() * kPico;
}

int TubeinternalpropertiesCore::tweakType() const
{
    return kwxTweakList::kTube;
}

// Nothing is left to commit, since onSlider writes while the sliders move.
void TubeinternalpropertiesCore::end(kwxEditorEnd)
{
}
