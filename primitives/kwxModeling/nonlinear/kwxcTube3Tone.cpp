// Tone character, Miller corner and long-tailed-pair coupling of the tube stage.
#include <algorithm>

#include "kwxcTube3.h"

namespace {

// One filter setting: type code, frequency in Hz, band gain in dB, and Q.
struct ToneBand
{
    int type;
    float hz;
    float db;
    float q;
};
// A pair around the tube: in shapes what drives the curve, out follows it. Many rows mirror each
// other, such as -4 dB then +4 dB at 2300 Hz, so that mainly the distortion changes colour; others
// leave a net tilt.
struct ToneRow
{
    ToneBand in;
    ToneBand out;
};

// Filter types of the general filter: 1 peaking, 3 high shelf, 4 low-pass.
constexpr ToneRow kToneRows[16] = {
    {{1, 2300, -4, 0.3f}, {1, 2300, 4, 0.3f}},
    {{3, 2500, 3, 0.2f}, {3, 2500, -8, 0.2f}},
    {{1, 4400, -8, 0.35f}, {1, 4400, 12, 0.35f}},
    {{1, 620, -6, 0.3f}, {1, 620, 6, 0.3f}},
    {{1, 1430, 0, 0.3f}, {1, 1430, -3, 0.5f}},
    {{1, 100, 0, 0.7f}, {1, 1000, 0, 0.7f}},
    {{1, 3400, -8, 0.35f}, {1, 3400, 8, 0.35f}},
    {{1, 200, 8, 0.5f}, {1, 200, -8, 0.5f}},
    {{1, 300, 8, 0.5f}, {1, 300, -4, 0.25f}},
    {{1, 400, 8, 0.5f}, {1, 600, -4, 0.35f}},
    {{1, 500, 8, 0.5f}, {1, 500, -8, 0.5f}},
    {{1, 600, 8, 0.5f}, {1, 600, -4, 0.25f}},
    {{1, 700, 8, 0.5f}, {1, 1400, -8, 0.75f}},
    {{3, 4000, 18, 0.5f}, {4, 4000, 0, 0.7f}},
    {{3, 2000, 18, 0.5f}, {4, 2000, 0, 0.7f}},
    {{3, 1400, 12, 0.5f}, {4, 2900, 0, 1.0f}},
};

// Converts the table's floats to the filter's own precision. The last call resets the overall
// gain, which is separate from the band's dB and which configureFilters sets afterwards.
template <typename F>
void applyBand(F& f, const ToneBand& b)
{
    using T = decltype(f.freq);
    f.setType(b.type);
    f.setFreq(T(b.hz));
    f.setDB(T(b.db));
    f.setQ(T(b.q));
    f.setGain_in_DB(T(0));
}

} // namespace

template <typename T, int n>
void kwxcTube3<T, n>::applyToneFilters(T rate, int toneCharacter)
{
    inputToneFilter.clearState();
    inputToneFilter.setSamplerate(rate);
    outputToneFilter.clearState();
    outputToneFilter.setSamplerate(rate);
    // An index outside 0..15 leaves type, frequency, gain and Q as they were; history and sample
    // rate are still renewed.
    if (toneCharacter >= 0 && toneCharacter < 16) {
        applyBand(inputToneFilter, kToneRows[toneCharacter].in);
        applyBand(outputToneFilter, kToneRows[toneCharacter].out);
    }
    // Whole-filter copies, so the B twins share coefficients and cleared history. A later change
    // to one must be repeated on the other.
    inputToneFilterB = inputToneFilter;
    outputToneFilterB = outputToneFilter;
}

template <typename T, int n>
float kwxcTube3<T, n>::calculateMillerBandwidth(T gain)
{
    // Capacitances are in farads and the resistor in kilohms. The grid-plate part is multiplied by
    // gain + 1: 1.6 pF + 1.7 pF * 62.5 is about 108 pF, which with 68k gives about 21.7 kHz.
    const float cgk = tubeSet.gridCathodeCapacitance;
    const float cgp = tubeSet.gridPlateCapacitance;
    const float r = tubeSet.gridResistor;
    float total;
    if constexpr (sizeof(T) == sizeof(float))
        total = cgk + cgp * (gain + 1.0f);
    else
        total = static_cast<float>(double(cgk) + double(cgp) * (double(gain) + 1.0));
    const float rOhm = r * 1000.0f;
    // The floors turn a zero resistor or capacitance into a very high but finite frequency, which
    // configureFilters caps at 35000.
    return 1.0f / (std::max(1e-12f, rOhm) * 6.283185f * std::max(1e-12f, total));
}

// Call after setup, which would overwrite the shelf and the pair filter frequency set here. The
// link is one-way: the other stage's partner is not changed. A null partner clears the link, and
// this stage still gets its shelf.
template <typename T, int n>
void kwxcTube3<T, n>::makeLTPpair(kwxcTube3* other, T frequency)
{
    if (frequency != pairFilter.freq)
        pairFilter.setFreq(frequency);
    partner = other;
    if (other != nullptr)
        other->cathodeBypassFilter.setupLS(sampleRate, T(320), T(-2), T(0.5f));
    cathodeBypassFilter.setupLS(sampleRate, T(320), T(-2), T(0.5f));
}

template void kwxcTube3<float, 0>::applyToneFilters(float, int);
template void kwxcTube3<double, 1>::applyToneFilters(double, int);
template float kwxcTube3<float, 0>::calculateMillerBandwidth(float);
template float kwxcTube3<double, 1>::calculateMillerBandwidth(double);
template void kwxcTube3<float, 0>::makeLTPpair(kwxcTube3<float, 0>*, float);
template void kwxcTube3<double, 1>::makeLTPpair(kwxcTube3<double, 1>*, double);
