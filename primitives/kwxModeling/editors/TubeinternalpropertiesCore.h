#pragma once
// The tube internal-properties page without its window: five sliders bound to
// the tube constants (words 1 to 5 of the record, written back limited as soon
// as the page opens) and the grid-plate capacitance shown in pF, which is
// written (value x 1e-12 F) only when its slider moves. Both ways of closing
// keep every change.
#include "kwxEditorProtocol.h"
#include "kwxEditorSlider.h"
#include "kwxTubeSet.h"

class TubeinternalpropertiesCore : public kwxTweakEditorCore
{
public:
    enum Slider { kMu, kEx, kKg1, kKp, kKvb, kGridPlate, kSliderCount };
    static const kwxEditorSliderSpec kSliderSpecs[kSliderCount];
    static constexpr int kDoneId = 10030;
    static constexpr const char* kCaption = "Tube internal properties";
    // The page's two-line note (translated by the dialog).
    static constexpr const char* kNote = "For details, please see\nthe user guide, chapter \"Tube stages\".";

    TubeinternalpropertiesCore();

    void setStruct(TUBE_SET* record);
    // A slider move; the capacitance slider writes word 27 in farads.
    void onSlider(Slider s, float value);

    const kwxEditorSlider& slider(Slider s) const { return m_sliders[s]; }
    TUBE_SET* record() const { return m_record; }

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // nothing left to write

private:
    TUBE_SET* m_record = nullptr;
    kwxEditorSlider m_sliders[kSliderCount];
};
