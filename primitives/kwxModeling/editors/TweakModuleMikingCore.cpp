/*
 * Turns a microphone record into a list selection and three slider values, and back again.
 * setStruct() fills this working state, onChoice() and onSlider() change nothing else, and
 * assimilateStruct() writes it to the record, which end() triggers however the dialog closes. The
 * record is held by pointer and must stay valid until then; with a null record nothing is written.
 */
#include "TweakModuleMikingCore.h"

#include "kwxTweakList.h"

const kwxEditorSliderSpec TweakModuleMikingCore::kSliderSpecs[kSliderCount] = {
    {10040, "Distance:", 0.05f, 25.0f, 3.0f, "%.02f\"", "The distance from speaker out to the mike."},
    {10001, "Cone", 0.0f, 100.0f, -1.0f, "Edge",
     "The mike position between the cone and speaker edge.\nWhen run in stereo, a second virtual mike is used for "
     "stereo effect."},
    {10000, "Radians:", 0.0f, 6.28f, -1.0f, "%.02f radians",
     "When run in stereo, this parameter represents the angle between two virtual mikes."},
};

// The order is tied to the stored numbers: entry e stands for microphone e - 1, so "DX10" is
// stored as 0 and the last entry as 19. Moving an entry would change what existing records mean.
const char* const TweakModuleMikingCore::kEntries[kEntryCount] = {
    "None",
    "DX10",
    "DX90 U",
    "DX20 Normal",
    "DX20 6dB Bass cut",
    "DX20 9dB Bass cut",
    "DX20 12dB Bass cut",
    "DX20 18dB Bass cut",
    "LX70 Omni",
    "LX70 Cardioid",
    "LX70 Figure 8",
    "LX70 Omni Bass cut",
    "LX70 Cardioid Bass cut",
    "LX70 Figure 8 Bass cut",
    "CX30",
    "CX60 Omni",
    "CX60 Cardioid",
    "CX60 Omni 75 Hz cut",
    "CX60 Cardioid 75 Hz cut",
    "CX60 Omni 150 Hz cut",
    "CX60 Cardioid 150 Hz cut",
};

TweakModuleMikingCore::TweakModuleMikingCore()
    : m_sliders{kwxEditorSlider(kSliderSpecs[0]), kwxEditorSlider(kSliderSpecs[1]), kwxEditorSlider(kSliderSpecs[2])}
{
}

// A stored 0.6 becomes 0.6 x 100 / 20 = 3 inches, and toStored() turns 3 back into 0.6.
float TweakModuleMikingCore::toInches(float stored)
{
    return static_cast<float>(double(stored) * 100.0 / 20.0);
}

float TweakModuleMikingCore::toStored(float inches)
{
    return static_cast<float>(double(inches) * 20.0 / 100.0);
}

void TweakModuleMikingCore::setStruct(MIKING_SET* set)
{
    m_set = set;
    // Cleared first, so a null record or an unlisted number leaves no selection from the previous
    // record.
    m_selection = -1;
    if (set == nullptr)
        return;
    if (set->present != 0) {
        const int n = set->microphone;
        // Numbers 0..19 move up by one to make room for "None": 19 selects entry 20, while 20
        // fails the test and leaves -1.
        if (n >= 0 && n < kEntryCount - 1)
            m_selection = n + 1;
    } else {
        m_selection = 0;
    }
    const float distance = kwxSanitizeFloat(set->distance.getRaw());
    const float cone = kwxSanitizeFloat(set->position.getRaw());
    const float angle = kwxSanitizeFloat(set->angle.getRaw());
    m_sliders[kDistance].setValue(toInches(distance));
    m_sliders[kCone].setValue(cone * 100.0f);
    m_sliders[kAngle].setValue(angle);
}

void TweakModuleMikingCore::onChoice(int position)
{
    m_selection = position >= 0 && position < kEntryCount ? position : -1;
}

kwxEditorSlider* TweakModuleMikingCore::sliderById(int id)
{
    for (kwxEditorSlider& s : m_sliders)
        if (s.spec().id == id)
            return &s;
    return nullptr;
}

void TweakModuleMikingCore::onSlider(int id, float value)
{
    if (kwxEditorSlider* s = sliderById(id))
        s->setValue(value);
}

bool TweakModuleMikingCore::assimilateStruct()
{
    if (m_set == nullptr)
        return true;
    if (m_selection == 0) {
        // Only the flag changes; the microphone number stays in the record.
        m_set->present = 0;
    } else if (m_selection > 0) {
        // A selection of -1 reaches neither branch, so number and flag both stay as they were.
        m_set->microphone = m_selection - 1;
        m_set->present = 1;
    }
    // The placement values are written whatever the selection is, even for "None".
    m_set->distance = toStored(m_sliders[kDistance].getValue());
    m_set->position = m_sliders[kCone].getValue() / 100.0f;
    m_set->angle = m_sliders[kAngle].getValue();
    return true;
}

std::string TweakModuleMikingCore::pictureName(const MIKING_SET& set)
{
    if (set.present == 0)
        return "tweak_mike_none.png";
    // Uses the stored number, which is one less than the list entry: "DX10" gives
    // tweak_mike_0.png.
    return "tweak_mike_" + std::to_string(int(set.microphone)) + ".png";
}

std::string TweakModuleMikingCore::pictureFile(const std::string& resourceDir, const MIKING_SET& set)
{
    return resourceDir + "/skins/" + pictureName(set);
}

int TweakModuleMikingCore::tweakType() const
{
    return kwxTweakList::kMicrophone;
}

void TweakModuleMikingCore::end(kwxEditorEnd)
{
    assimilateStruct();
}
