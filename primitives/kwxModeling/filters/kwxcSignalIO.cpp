/*
 * Loads a stored record into an input level and two banks of three filters, one for the input and
 * one for the output, each filter with its own enable flag. refresh() reads the record and
 * loadTemplate() fills one with defaults, without touching the live filters. The history is kept
 * until clearState().
 */
#include "kwxcSignalIO.h"

#include <cmath>

#include "kwxFilterMath.h"
#include "ulxLog.h"

template <typename T, int Q>
kwxcSignalIO<T, Q>::kwxcSignalIO() : fallbackLevel(kwxDbToGain(-20.0f))
{
}

template <typename T, int Q>
kwxcSignalIO<T, Q>::~kwxcSignalIO() = default;

template <typename T, int Q>
void kwxcSignalIO<T, Q>::refresh(SIGNALIO_SET* set)
{
    // A linear gain with no bound: 1e10 alone is +145 dB into the first stage.
    // NaN and the infinities are no level; a denormal reads as 0, which only
    // silences.
    const float level = set->inputLevel;
    // Finiteness is tested on the raw stored value, so the decision does not rest on what the
    // conversion to level makes of a NaN. Both 0 and kMaxInputLevel are accepted.
    if (std::isfinite(set->inputLevel.getRaw()) && level >= 0.0f && level <= kMaxInputLevel) {
        inputLevel = T(level);
    } else {
        KWX_LOG(ULX_LOG_WARNING, "SIGNALIO_SET inputLevel = %g is out of range; using %g", double(level),
                double(fallbackLevel));
        inputLevel = T(fallbackLevel);
    }
    for (int k = 0; k < 3; ++k) {
        // GENFILTER_SET holds no sample rate, so the rate is written into the filter before set()
        // designs from the record. This object's sampleRate must therefore be current before
        // refresh().
        inputFilter[k].sampleRate = sampleRate;
        inputFilter[k].set(&set->inputFilter[k]);
        outputFilter[k].sampleRate = sampleRate;
        outputFilter[k].set(&set->outputFilter[k]);
        inputEnabled[k] = set->inputEnabled[k];
        outputEnabled[k] = set->outputEnabled[k];
    }
}

template <typename T, int Q>
int kwxcSignalIO<T, Q>::loadTemplate(SIGNALIO_SET* set)
{
    set->inputLevel = kwxDbToGain(-20.0f);
    struct Entry { std::int32_t type; float freq; float q; };
    // Each bank is a low shelf, a peak and a high shelf. They start at 0 dB and disabled.
    const Entry in[3] = {{2, 160.0f, 0.5f}, {1, 550.0f, 0.4f}, {3, 4250.0f, 0.5f}};
    const Entry out[3] = {{2, 50.0f, 0.5f}, {1, 750.0f, 0.4f}, {3, 4250.0f, 0.5f}};
    auto write = [](GENFILTER_SET& g, const Entry& e) {
        g.type = e.type;
        g.frequency = e.freq;
        g.bandGainDb = 0.0f;
        g.q = e.q;
        g.overallGainDb = 0.0f;
    };
    for (int k = 0; k < 3; ++k) {
        write(set->inputFilter[k], in[k]);
        write(set->outputFilter[k], out[k]);
        set->inputEnabled[k] = false;
        set->outputEnabled[k] = false;
    }
    return 0;
}

template <typename T, int Q>
void kwxcSignalIO<T, Q>::clearState()
{
    for (int k = 0; k < 3; ++k) {
        inputFilter[k].clearState();
        outputFilter[k].clearState();
    }
}

template class kwxcSignalIO<float, 0>;
template class kwxcSignalIO<double, 1>;
