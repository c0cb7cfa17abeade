#include "kwxcReverbchannel.h"

#include <algorithm>
#include <cmath>

namespace {
// Delays in samples at 44100 Hz and the sign of each section's spread shift.
constexpr int kCombTuning[6] = {1116, 1188, 1277, 1356, 1422, 1491};
constexpr int kCombSign[6] = {+1, -1, +1, -1, +1, -1};
constexpr int kAllpassTuning[3] = {556, 441, 341};
constexpr int kAllpassSign[3] = {+1, -1, +1};
constexpr double kMaxRate = 1e7; // keeps rings of absurd rates bounded
} // namespace

template <typename T, int Q>
kwxcReverbchannel<T, Q>::kwxcReverbchannel()
    : inputFilter(1, T(44100))
{
}

template <typename T, int Q>
kwxcReverbchannel<T, Q>::~kwxcReverbchannel()
{
    deleteSections();
}

template <typename T, int Q>
void kwxcReverbchannel<T, Q>::deleteSections()
{
    for (auto*& s : comb) {
        delete s;
        s = nullptr;
    }
    for (auto*& s : allpass) {
        delete s;
        s = nullptr;
    }
}

template <typename T, int Q>
T kwxcReverbchannel<T, Q>::gainForLength(T length)
{
    T g = T(0.3) * length;
    g = std::min(g, T(0.95));
    g = std::max(g, T(0.05)); // NaN ends here as well
    return g == g ? g : T(0.05);
}

template <typename T, int Q>
T kwxcReverbchannel<T, Q>::shiftedDelay(T nominal, int sign) const
{
    const T R = std::sqrt(sampleRate / T(44100));
    return nominal + T(sign) * spreadOffset * R;
}

template <typename T, int Q>
void kwxcReverbchannel<T, Q>::setup(T fs, T length, T spread)
{
    if (!(fs > T(0)) || !(fs <= T(kMaxRate)))
        fs = T(44100);
    sampleRate = fs;
    deleteSections();
    inputFilter.setupLP(fs, T(15000), T(0.7));

    // A spread from outside is limited so the shifted delays stay positive.
    if (!std::isfinite(spread))
        spread = T(0);
    spread = std::clamp(spread, T(-10), T(10));
    spreadOffset = T(20) * spread;
    const T largestShift = std::ceil(std::fabs(spreadOffset) * std::sqrt(fs / T(44100)));

    // Every ring holds its nominal delay + 40 samples plus the largest shift at
    // this rate (a section built for the nominal delay + shift), so a shifted
    // read never leaves it.
    auto makeSection = [&](T nominal) { return new kwxcAllpass<T, Q>(nominal + largestShift); };
    for (int k = 0; k < kCombs; ++k) {
        combDelay[k] = T(kCombTuning[k]) * fs / T(44100);
        comb[k] = makeSection(combDelay[k]);
    }
    for (int k = 0; k < kAllpasses; ++k) {
        allpassDelay[k] = T(kAllpassTuning[k]) * fs / T(44100);
        allpass[k] = makeSection(allpassDelay[k]);
    }
    gain = gainForLength(length);
    applyDelaysAndGain();
}

template <typename T, int Q>
void kwxcReverbchannel<T, Q>::applyDelaysAndGain()
{
    auto apply = [&](kwxcAllpass<T, Q>* s, T nominal, int sign) {
        if (s == nullptr)
            return;
        const T shifted = shiftedDelay(nominal, sign);
        int U = shifted >= T(1) ? static_cast<int>(shifted) : 1;
        U = std::min(U, s->size);
        setSectionDelay(*s, U);
        s->g = gain;
        s->g2 = gain * gain;
    };
    for (int k = 0; k < kCombs; ++k)
        apply(comb[k], combDelay[k], kCombSign[k]);
    for (int k = 0; k < kAllpasses; ++k)
        apply(allpass[k], allpassDelay[k], kAllpassSign[k]);
}

template <typename T, int Q>
void kwxcReverbchannel<T, Q>::setSectionDelay(kwxcAllpass<T, Q>& s, int delay)
{
    // Both read positions trail their write positions by the delay, reduced with
    // a true modulo (equal positions mean a delay of the whole ring).
    auto trail = [&](std::int32_t write) {
        std::int32_t r = (write - delay) % s.size;
        return r < 0 ? r + s.size : r;
    };
    s.inputRead = trail(s.inputWrite);
    s.outputRead = trail(s.outputWrite);
}

template <typename T, int Q>
void kwxcReverbchannel<T, Q>::setLength(T length)
{
    gain = gainForLength(length);
    applyDelaysAndGain();
}

template <typename T, int Q>
void kwxcReverbchannel<T, Q>::setModulationLin10(T value)
{
    const T v = value * T(0.5);
    if (!vibrato.prepared) {
        VIBRATO_SET set;
        set.rate = 1.2f;
        set.depth = static_cast<float>(v);
        set.thirdValue = 0.0f;
        set.tube = false;
        vibrato.setup(sampleRate, set);
    } else {
        vibrato.setDepth(v);
    }
}

template <typename T, int Q>
int kwxcReverbchannel<T, Q>::sectionDelay(int index) const
{
    const kwxcAllpass<T, Q>* s = index < kCombs ? comb[index] : allpass[index - kCombs];
    if (s == nullptr)
        return 0;
    int d = s->inputWrite - s->inputRead;
    if (d <= 0)
        d += s->size;
    return d;
}

template <typename T, int Q>
int kwxcReverbchannel<T, Q>::sectionSize(int index) const
{
    const kwxcAllpass<T, Q>* s = index < kCombs ? comb[index] : allpass[index - kCombs];
    return s == nullptr ? 0 : s->size;
}

template class kwxcReverbchannel<float, 0>;
template class kwxcReverbchannel<double, 1>;
