/*
 * Holds the constant data of the filter pages and links slider rows, page values and remembered
 * globals. A slider row leads through its stage and field to one float of kwxBodeFilterControls.
 * The globals are only read here; kwxMultipleBodeModel::resetOverlayFilters writes them.
 */
#include "kwxMultipleBodeControls.h"

// The initial values equal the starting values of the remembered globals (1000 Hz, 0 dB, Q 0.7),
// so change both together. A missing row would still compile and leave a zeroed one with a null
// label.
const kwxBodeSliderSpec kwxBodeSliders[kwxBodeSliderCount] = {
    {10009, 0, kwxBodeSliderSpec::kFrequency, "Frequency", 500, 6.0f, 5.0f, 20000.0f, 1000.0f, "%.02fHz"},
    {10032, 0, kwxBodeSliderSpec::kCoarseDb, "Coarse dB", 150, -1.0f, -32.0f, 18.0f, 0.0f, "%.02fdB"},
    {10010, 0, kwxBodeSliderSpec::kFineDb, "Fine dB", 350, -1.0f, -12.0f, 12.0f, 0.0f, "%.02fdB"},
    {10016, 0, kwxBodeSliderSpec::kCoarseGain1, "Coarse gain", 150, -1.0f, -40.0f, 6.0f, 0.0f, "%.02f"},
    {10007, 0, kwxBodeSliderSpec::kFineGain1, "Fine gain of filter...", 350, -1.0f, -16.0f, 0.0f, 0.0f, "%.02fdB"},
    {10020, 1, kwxBodeSliderSpec::kFrequency, "Frequency", 500, 6.0f, 5.0f, 20000.0f, 1000.0f, "%.02fHz"},
    {10033, 1, kwxBodeSliderSpec::kCoarseDb, "dB", 150, -1.0f, -32.0f, 20.0f, 0.0f, "%.02fdB"},
    {10022, 1, kwxBodeSliderSpec::kFineDb, "Fine dB", 350, -1.0f, -12.0f, 12.0f, 0.0f, "%.02fdB"},
    {10035, 1, kwxBodeSliderSpec::kQ2, "Q (for EQ, LP only)", 500, 6.0f, 0.01f, 10.0f, 0.7f, "%.02f"},
    {10025, 2, kwxBodeSliderSpec::kFrequency, "Frequency", 500, 6.0f, 5.0f, 20000.0f, 1000.0f, "%.02fHz"},
    {10027, 2, kwxBodeSliderSpec::kCoarseDb, "Coarse dB", 150, -1.0f, -32.0f, 18.0f, 0.0f, "%.02fdB"},
    {10034, 2, kwxBodeSliderSpec::kFineDb, "Fine dB", 350, -1.0f, -12.0f, 12.0f, 0.0f, "%.02fdB"},
};

// The index is the type number that resetOverlayFilters switches on. The second-order types stay
// last, because kwxBodeFilterTypeCount offers each stage a prefix of this list.
const char* const kwxBodeFilterTypeNames[7] = {"Select filter...", "Lowpass",        "Highpass",
                                               "Lowshelf (m)",     "Highshelf (m)",  "EQ (2nd order)",
                                               "Lowpass (2nd order)"};
const int kwxBodeFilterPageIds[3] = {10018, 10017, 10023};
const int kwxBodeFilterChoiceIds[3] = {10008, 10019, 10024};
const int kwxBodeIntegrateIds[3] = {10013, 10021, 10026};

int kwxBodeFilterTypeCount(int stage)
{
    return stage == 1 ? 7 : 5;
}

float& kwxBodeSliderField(kwxBodeFilterControls& c, const kwxBodeSliderSpec& spec)
{
    // A stage outside 0..2 falls back to 0, so the index stays inside the arrays. The returned
    // reference points into c and lives no longer than it.
    const int s = spec.stage >= 0 && spec.stage < 3 ? spec.stage : 0;
    switch (spec.field) {
    case kwxBodeSliderSpec::kCoarseDb:
        return c.coarseDb[s];
    case kwxBodeSliderSpec::kFineDb:
        return c.fineDb[s];
    case kwxBodeSliderSpec::kQ2:
        // Q and the two gains exist once, so the row's stage plays no part in these three cases.
        return c.q2;
    case kwxBodeSliderSpec::kCoarseGain1:
        return c.coarseGainDb1;
    case kwxBodeSliderSpec::kFineGain1:
        return c.fineGainDb1;
    case kwxBodeSliderSpec::kFrequency:
    default:
        return c.frequency[s];
    }
}

kwxBodeFilterControls kwxBodeRememberedControls()
{
    kwxBodeFilterControls c;
    c.type[0] = g_iDropDown1;
    c.type[1] = g_iDropDown2;
    c.type[2] = g_iDropDown3;
    c.frequency[0] = g_fFreq1;
    c.frequency[1] = g_fFreq2;
    c.frequency[2] = g_fFreq3;
    c.coarseDb[0] = g_fCoarseDb1;
    c.coarseDb[1] = g_fCoarseDb2;
    c.coarseDb[2] = g_fCoarseDb3;
    c.fineDb[0] = g_fFineDb1;
    c.fineDb[1] = g_fFineDb2;
    c.fineDb[2] = g_fFineDb3;
    c.q2 = g_fQ2;
    c.coarseGainDb1 = g_fCoarseGainDb1;
    c.fineGainDb1 = g_fFineGainDb1;
    return c;
}
