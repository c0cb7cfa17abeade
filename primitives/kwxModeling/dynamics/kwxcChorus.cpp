/*
 * Prepares one chorus voice from the module's values and shifts its LFO phase for stereo. The
 * per-sample code reads what is set here, so preparation comes first; until then the length is 0
 * and input passes through. The phase and the offset already applied to it change together, which
 * lets later offsets move a running LFO by the difference alone.
 */
#include "kwxcChorus.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

template <typename T, int Q>
kwxcChorus<T, Q>::kwxcChorus()
    : filter1(1, T(44100)), filter2(1, T(44100)), filter3(1, T(44100))
{
    std::memset(parameters, 0, sizeof(parameters));
}

template <typename T, int Q>
void kwxcChorus<T, Q>::prepare(const Preparation& p)
{
    sampleRate = p.sampleRate;
    channel = p.channel;
    lfoPhase = T(0);
    // Cleared with the phase, so that the call below applies the whole offset again.
    stereoOffsetApplied = 0.0f;
    if (p.record != nullptr)
        std::memcpy(parameters, p.record, sizeof(parameters));

    // The length is committed only once its ring exists.
    const int L = p.length == INT_MIN ? INT_MAX : std::abs(p.length);
    length = 0;
    writeIndex = 0;
    delay.reset(std::max(L, 4));
    length = L;
    // The read position may trail the write index by at most L - 1 samples.
    maxOffset = L > 0 ? static_cast<float>(L - 1) : 0.0f;

    baseDelay = p.baseDelay;
    mix = p.mix;
    feedback = p.feedback;
    lfoIncrement = p.increment;
    oscillator.reset(p.depthSamples, p.depthSamples);
    if (channel != 0)
        applyStereoOffset(p.stereoOffset);
    blend = p.blend;

    kwxcGenfilter<T, Q>* filters[3] = {&filter1, &filter2, &filter3};
    for (int i = 0; i < 3; ++i) {
        GENFILTER_SET set;
        // Copied out because the byte array gives no alignment for the record types.
        std::memcpy(static_cast<void*>(&set), parameters + kFilterOffsets[i], sizeof(set));
        filters[i]->sampleRate = static_cast<T>(sampleRate);
        filters[i]->set(&set);
    }
    TONESTACK_SET stack;
    std::memcpy(static_cast<void*>(&stack), parameters + kToneStackOffset, sizeof(stack));
    toneStack.setup(static_cast<T>(sampleRate), &stack);
}

template <typename T, int Q>
void kwxcChorus<T, Q>::applyStereoOffset(float offset)
{
    if (channel == 0)
        return;
    if (!std::isfinite(offset))
        offset = 0.0f;
    // One unit is half of the 256-step cycle: going from 0 to 0.5 adds 64 steps, a quarter cycle.
    T p = lfoPhase + static_cast<T>((offset - stereoOffsetApplied) * 256.0f * 0.5f);
    p = std::fmod(p, T(256));
    if (p < T(0))
        p += T(256);
    // Catches NaN after an overflow, and a tiny negative phase that rounds to exactly 256 above.
    if (!(p >= T(0) && p < T(256)))
        p = T(0);
    lfoPhase = p;
    stereoOffsetApplied = offset;
}

template class kwxcChorus<float, 0>;
template class kwxcChorus<double, 1>;
