#pragma once
// The filter pages of the multiple-Bode presenter as data: the type choices,
// and for every slider its identifier, label, width, taper, range, initial
// value, value format and the field of kwxBodeFilterControls it sets. The
// dialog builds its sliders from this table, reads them into the controls
// through kwxBodeSliderField and loads the remembered values back with
// kwxBodeRememberedControls.
#include "kwxMultipleBodeModel.h"

struct kwxBodeSliderSpec
{
    enum Field
    {
        kFrequency,
        kCoarseDb,
        kFineDb,
        kQ2,
        kCoarseGain1,
        kFineGain1,
    };
    int id;
    int stage; // 0 .. 2
    Field field;
    const char* label;
    int width;  // pixels
    float taper; // the control's fLog: 6 logarithmic travel, -1 linear
    float minimum, maximum, initial;
    const char* format;
};

inline constexpr int kwxBodeSliderCount = 12; // in page order, stage by stage
extern const kwxBodeSliderSpec kwxBodeSliders[kwxBodeSliderCount];

// Choice texts by type index; stages 1 and 3 offer the first five, stage 2 all seven.
extern const char* const kwxBodeFilterTypeNames[7];
int kwxBodeFilterTypeCount(int stage);
// Identifiers of each stage's page, type choice and "Integrate!" box.
extern const int kwxBodeFilterPageIds[3];
extern const int kwxBodeFilterChoiceIds[3];
extern const int kwxBodeIntegrateIds[3];

float& kwxBodeSliderField(kwxBodeFilterControls& controls, const kwxBodeSliderSpec& spec);
// The remembered settings as page values ("Integrate!" off).
kwxBodeFilterControls kwxBodeRememberedControls();
