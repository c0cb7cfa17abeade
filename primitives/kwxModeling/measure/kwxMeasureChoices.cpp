/*
 * Holds the process-wide choices of the measurement dialogs and the fixed entry lists behind their
 * controls. A measurement takes its values through a current() function, which copies globals into
 * a struct, so later changes do not reach a copy already taken. The list functions wrap constant
 * arrays and hand out references, and indexOf() leads from a stored value back to its entry.
 */
#include "kwxMeasureChoices.h"

// The start values are repeated in kwxMeasureResetChoices() and, apart from the alinearity, as
// member defaults of the choice structs, so a change has to be made in all of these places.
float g_TweakFanalyzerAlinearity = 4.5f;
float g_thdFrequency = 150.0f;
float g_thdDb = 0.0f;
int g_thdHarmonics = 6;

namespace kwxScopeStatics {
float g_oscFrequency = 300.0f;
float g_oscDb = 0.0f;
float g_oscRevs = 4.0f;
} // namespace kwxScopeStatics

namespace kwxTransientStatics {
float g_oscFrequency = 300.0f;
float g_oscDb = 0.0f;
float g_oscTransLength = 100.0f;
float g_oscTotalLength = 1000.0f;
} // namespace kwxTransientStatics

kwxThdChoices kwxThdChoices::current()
{
    // Filled by position: the order must follow the members of kwxThdChoices, since swapping the
    // two floats would still compile.
    return {g_thdFrequency, g_thdDb, g_thdHarmonics};
}

kwxScopeChoices kwxScopeChoices::current()
{
    using namespace kwxScopeStatics;
    // The using directive picks the oscilloscope's set; the transient namespace has its own
    // g_oscFrequency and g_oscDb.
    return {g_oscFrequency, g_oscDb, g_oscRevs};
}

kwxTransientChoices kwxTransientChoices::current()
{
    using namespace kwxTransientStatics;
    return {g_oscFrequency, g_oscDb, g_oscTransLength, g_oscTotalLength};
}

void kwxMeasureResetChoices()
{
    g_TweakFanalyzerAlinearity = 4.5f;
    g_thdFrequency = 150.0f;
    g_thdDb = 0.0f;
    g_thdHarmonics = 6;
    kwxScopeStatics::g_oscFrequency = 300.0f;
    kwxScopeStatics::g_oscDb = 0.0f;
    kwxScopeStatics::g_oscRevs = 4.0f;
    kwxTransientStatics::g_oscFrequency = 300.0f;
    kwxTransientStatics::g_oscDb = 0.0f;
    kwxTransientStatics::g_oscTransLength = 100.0f;
    kwxTransientStatics::g_oscTotalLength = 1000.0f;
}

int kwxMeasureChoiceList::indexOf(float v) const
{
    // Values of the lists are whole numbers; a static is compared cut to one.
    const int want = static_cast<int>(v);
    // The first match wins. Both sides lose their fraction toward zero, so 150.7 finds "150 Hz" at
    // index 2.
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(entries[i].value) == want)
            return i;
    // Reached for a value without an entry, such as 200 Hz; -1 must not be used to index entries.
    return -1;
}

namespace {

constexpr kwxMeasureChoiceEntry kFrequencies[] = {
    {"50 Hz", 50}, {"100 Hz", 100}, {"150 Hz", 150}, {"300 Hz", 300}, {"600 Hz", 600},
    {"1000 Hz", 1000}, {"1500 Hz", 1500}, {"2000 Hz", 2000}, {"5000 Hz", 5000},
};

constexpr kwxMeasureChoiceEntry kThdLevels[] = {
    {"-64 dB", -64}, {"-48 dB", -48}, {"-16 dB", -16}, {"-8 dB", -8}, {"-3 dB", -3}, {"0 dB", 0},
    {"3 dB", 3},     {"8 dB", 8},     {"16 dB", 16},   {"48 dB", 48}, {"64 dB", 64},
};

constexpr kwxMeasureChoiceEntry kHarmonics[] = {
    {"1 harmonic", 1},   {"2 harmonics", 2},   {"3 harmonics", 3},  {"4 harmonics", 4},
    {"5 harmonics", 5},  {"6 harmonics", 6},   {"7 harmonics", 7},  {"8 harmonics", 8},
    {"9 harmonics", 9},  {"10 harmonics", 10}, {"11 harmonics", 11}, {"12 harmonics", 12},
};

constexpr kwxMeasureChoiceEntry kScopeLevels[] = {
    {"-24 dB", -24}, {"-12 dB", -12}, {"-9 dB", -9}, {"-6 dB", -6}, {"-3 dB", -3}, {"0 dB", 0},
    {"3 dB", 3},     {"6 dB", 6},     {"9 dB", 9},   {"12 dB", 12}, {"15 dB", 15}, {"18 dB", 18},
    {"21 dB", 21},   {"24 dB", 24},   {"32 dB", 32}, {"35 dB", 35}, {"38 dB", 38}, {"44 dB", 44},
    {"50 dB", 50},
};

constexpr kwxMeasureChoiceEntry kPeriods[] = {
    {"1 period", 1},  {"2 periods", 2}, {"3 periods", 3}, {"4 periods", 4}, {"5 periods", 5},
    {"6 periods", 6}, {"7 periods", 7}, {"8 periods", 8}, {"9 periods", 9}, {"10 periods", 10},
};

constexpr kwxMeasureChoiceEntry kTransientLengths[] = {
    {"1 ms", 1},   {"2 ms", 2},   {"5 ms", 5},     {"10 ms", 10},    {"25 ms", 25},
    {"50 ms", 50}, {"100 ms", 100}, {"500 ms", 500}, {"1000 ms", 1000},
};

// The value is in milliseconds whatever unit the text shows: "5 sec" carries 5000.
constexpr kwxMeasureChoiceEntry kAnalysisLengths[] = {
    {"10 ms", 10}, {"100 ms", 100}, {"1 sec", 1000}, {"5 sec", 5000},
};

// N is deduced from the array, so count follows when an entry is added. The list keeps only a
// pointer, so the array must outlive it.
template <int N>
constexpr kwxMeasureChoiceList listOf(const kwxMeasureChoiceEntry (&e)[N])
{
    return {e, N};
}

} // namespace

const kwxMeasureChoiceList& kwxThdFrequencyList()
{
    static const kwxMeasureChoiceList list = listOf(kFrequencies);
    return list;
}

const kwxMeasureChoiceList& kwxThdLevelList()
{
    static const kwxMeasureChoiceList list = listOf(kThdLevels);
    return list;
}

const kwxMeasureChoiceList& kwxThdHarmonicsList()
{
    static const kwxMeasureChoiceList list = listOf(kHarmonics);
    return list;
}

const kwxMeasureChoiceList& kwxScopeFrequencyList()
{
    // Both dialogs get the same list object, so an edit to kFrequencies changes both.
    return kwxThdFrequencyList();
}

const kwxMeasureChoiceList& kwxScopeLevelList()
{
    static const kwxMeasureChoiceList list = listOf(kScopeLevels);
    return list;
}

const kwxMeasureChoiceList& kwxScopePeriodsList()
{
    static const kwxMeasureChoiceList list = listOf(kPeriods);
    return list;
}

const kwxMeasureChoiceList& kwxTransientLengthList()
{
    static const kwxMeasureChoiceList list = listOf(kTransientLengths);
    return list;
}

const kwxMeasureChoiceList& kwxTransientAnalysisList()
{
    static const kwxMeasureChoiceList list = listOf(kAnalysisLengths);
    return list;
}
