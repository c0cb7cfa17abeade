#include "kwxcSignalIO.h"

#include "kwxFilterMath.h"

template <typename T, int Q>
kwxcSignalIO<T, Q>::kwxcSignalIO() = default;

template <typename T, int Q>
kwxcSignalIO<T, Q>::~kwxcSignalIO() = default;

template <typename T, int Q>
void kwxcSignalIO<T, Q>::refresh(SIGNALIO_SET* set)
{
    inputLevel = T(static_cast<float>(set->inputLevel));
    for (int k = 0; k < 3; ++k) {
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
