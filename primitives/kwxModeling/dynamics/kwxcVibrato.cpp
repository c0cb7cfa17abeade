/*
 * Prepares the two-channel modulated delay that inline_process and process_block run: ring size,
 * filter corners, wave table and depth factor. setup comes first, since it allocates the rings and
 * stores the rate and depth that setTube, setDepth and restart work from. Those three finish by
 * recomputing the depth factor, the share of the ring that the oscillator sweeps.
 */
#include "kwxcVibrato.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kDepthScale = 0.03f;
constexpr float kTwoPiOverTable = 0.024543693f; // 2 pi / 256 in single precision
constexpr float kHalfSineStep = 3.14159265f / 256.0f;
constexpr float kDipDecay = 0.98f;
constexpr float kTubeClipLimit = 10.0f; // the vibrato's triode runs nearly unclipped
} // namespace

template <typename T, int Q>
kwxcVibrato<T, Q>::kwxcVibrato()
    : inputFilter(1, T(44100)), outputFilter(1, T(44100)), dipFilter(1, T(44100))
{
}

template <typename T, int Q>
T kwxcVibrato<T, Q>::depthFactorFor(T depth_, T rate_, bool tube_)
{
    // A faster oscillator gets a smaller sweep, which holds back the pitch swing. Depth 0.3 at 4
    // Hz gives 0.6 / 3 = 0.2, and 0.4 in tube mode.
    T f = depth_ * T(2) / (T(0.5) * rate_ + T(1));
    if (tube_)
        f = f * T(2);
    // Negative rates or depths must never push the read position out of the ring.
    if (!(f > T(0)))
        return T(0);
    // At factor 1 the delay in tap reaches 2 * 0.45 = 0.9 of the ring, so a single wrap brings the
    // read position back into range.
    return std::min(f, T(1));
}

template <typename T, int Q>
void kwxcVibrato<T, Q>::setup(T fs, const VIBRATO_SET& set)
{
    sampleRate = fs;
    // The ring needs at least one sample; absurd rates are capped (a 10 MHz rate).
    const T ringLength = std::isfinite(fs) ? std::clamp(fs / T(40), T(1), T(250000)) : T(1);
    const int L = static_cast<int>(ringLength);
    length = 0; // committed only once both rings exist
    buffer[0].reset(L);
    buffer[1].reset(L);
    length = L;
    writePosition[0] = writePosition[1] = 0;
    phase[0] = phase[1] = T(0);
    std::memcpy(static_cast<void*>(&settings), &set, sizeof(settings));

    detector.setup(fs);
    spread = T(0);

    rate = static_cast<T>(static_cast<float>(settings.rate));
    // Table steps per sample: 5 Hz at 44100 Hz gives 1280 / 44100, about 0.029. If fs is 0 the
    // quotient is not finite, and the oscillator stands still.
    increment = T(kTableSize) * rate / fs;
    if (!std::isfinite(increment))
        increment = T(0);
    depth = static_cast<T>(static_cast<float>(settings.depth)) * T(kDepthScale);
    depthFactor = depthFactorFor(depth, rate, tube);
    (void)static_cast<float>(settings.thirdValue);

    setTube(settings.tube);
    inputFilter.setupAA(fs);
    outputFilter.setupAA(fs);
    diffint.reset(T(44100), T(220), T(8000));
    dipFilter.setupLP(fs, T(1000), T(0.5));
    channelCount = 0;

    // The triode is configured in either mode, because setTube can switch it on later without
    // another setup.
    TUBE_SET tubeSet;
    std::memset(static_cast<void*>(&tubeSet), 0, sizeof(tubeSet));
    kwxcTube3<T, Q>::loadTemplate(1, tubeSet);
    tubeSet.clipLimit = kTubeClipLimit;
    tubeSet.normaliseGain = true;
    tubeStage.setup(static_cast<float>(fs), &tubeSet);
    prepared = true;
}

template <typename T, int Q>
void kwxcVibrato<T, Q>::clearState()
{
    for (kwxSafeStorage<T>& ring : buffer)
        if (ring.data != nullptr)
            std::fill(ring.data, ring.data + ring.size, T(0));
    writePosition[0] = writePosition[1] = 0;
    phase[0] = phase[1] = T(0);
    diffint.clearState();
    inputFilter.clearState();
    outputFilter.clearState();
    dipFilter.clearState();
}

template <typename T, int Q>
void kwxcVibrato<T, Q>::setTube(bool on)
{
    tube = on;
    if (!on) {
        const T step = static_cast<T>(kTwoPiOverTable);
        for (int k = 0; k < kTableSize; ++k)
            wave.table[k] = static_cast<T>(std::sin(static_cast<T>(k) * step));
    } else {
        // A single smooth dip: the leaky running sum of a negative half sine,
        // its drift removed and its peak normalised to 1.
        T sum = 0;
        // The weight is 0.98^k, about 0.49 by k = 35, so the sum falls early in the period and
        // then levels off.
        T weight = 1;
        for (int k = 0; k < kTableSize; ++k) {
            const T s = static_cast<T>(std::sin(static_cast<T>(k) * static_cast<T>(kHalfSineStep)));
            sum = sum + (-s) * weight;
            wave.table[k] = sum;
            weight = weight * T(kDipDecay);
        }
        T ramp = 0;
        T peak = 0;
        // ramp is k / 256 of the final sum, so entry 255 is left with sum / 256 and the wave wraps
        // to entry 0, which is 0, without a jump.
        for (int k = 0; k < kTableSize; ++k) {
            wave.table[k] = wave.table[k] - ramp;
            ramp = ramp + sum * T(0.00390625);
            peak = std::max(peak, std::fabs(wave.table[k]));
        }
        const T scale = T(1) / peak;
        for (int k = 0; k < kTableSize; ++k)
            wave.table[k] = wave.table[k] * scale;
    }
    depthFactor = depthFactorFor(depth, rate, tube);
}

template <typename T, int Q>
void kwxcVibrato<T, Q>::setDepth(T value)
{
    depth = value * T(kDepthScale);
    depthFactor = depthFactorFor(depth, rate, tube);
}

template <typename T, int Q>
void kwxcVibrato<T, Q>::restart(int channels, T spread_)
{
    channelCount = channels;
    spread = std::max(std::min(spread_, T(1)), T(0));
    // std::min and std::max return their first argument when a comparison with NaN fails, so a NaN
    // passes the clamp and is caught here.
    if (!(spread == spread))
        spread = T(0);
    phase[0] = T(0);
    phase[1] = spread * T(kTableSize) * T(0.5);
    if (phase[1] >= T(kTableSize))
        phase[1] = T(0);
    writePosition[0] = writePosition[1] = 0;
    for (auto& ring : buffer)
        if (ring.data != nullptr && length > 0)
            std::fill(ring.data, ring.data + length, T(0));
    setTube(tube);
}

template class kwxcVibrato<float, 0>;
template class kwxcVibrato<double, 1>;
