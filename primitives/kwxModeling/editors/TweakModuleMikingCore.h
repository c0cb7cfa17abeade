#pragma once
// The miking editor without its window: the microphone (none or one of 20
// models), its distance (inches, stored x 20 / 100), its place between cone
// and edge (0..100 %, stored / 100) and the stereo angle (radians). The
// sliders are not bound; the record is written once, by "Apply" or by the
// close box alike. A stored microphone number outside the list selects
// nothing and is then kept.
#include <string>

#include "kwxEditorProtocol.h"
#include "kwxEditorRecords.h"
#include "kwxEditorSlider.h"

class TweakModuleMikingCore : public kwxTweakEditorCore
{
public:
    enum Slider
    {
        kDistance,
        kCone,
        kAngle,
        kSliderCount
    };
    static const kwxEditorSliderSpec kSliderSpecs[kSliderCount];
    static constexpr int kEntryCount = 21; // "None" and 20 microphones
    static const char* const kEntries[kEntryCount];
    static constexpr int kChoiceId = 10025;
    static constexpr int kApplyId = 10027;

    TweakModuleMikingCore();

    static float toInches(float stored); // stored x 100 / 20, in double precision
    static float toStored(float inches); // inches x 20 / 100, in double precision

    void setStruct(MIKING_SET* set);
    void onChoice(int position); // -1 clears
    void onSlider(int id, float value);
    bool assimilateStruct();

    int selection() const { return m_selection; }
    const kwxEditorSlider& slider(int index) const { return m_sliders[index]; }
    kwxEditorSlider* sliderById(int id);

    // The overview picture for a record (tweak_mike_%d, or tweak_mike_none):
    // its name in the skins folder, and its path under the resource directory.
    static std::string pictureName(const MIKING_SET& set);
    static std::string pictureFile(const std::string& resourceDir, const MIKING_SET& set);

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // both ways assimilate

private:
    MIKING_SET* m_set = nullptr;
    kwxEditorSlider m_sliders[kSliderCount];
    int m_selection = -1;
};
