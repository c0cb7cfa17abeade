/*
 * Translates a record of resistors, capacitors and frequencies into designs for two general
 * filters, plus the two flags that tell inline_process() which of them to run. A band-pass uses
 * the first filter alone. Otherwise the first holds the high-pass and the second the low-pass or
 * the shelf, each enabled by a positive value in the record. getRCfromFreq() goes the other way
 * and fills such a record from corner frequencies.
 */
#include "kwxcRCFilterPair.h"

#include <algorithm>

namespace {

// Corner of an RC product, in single precision; the floor keeps a zero part
// finite (the filter then caps the corner below Nyquist).
float rcCorner(float r, float c)
{
    return 1.0f / (std::max(r, 1e-12f) * 6.283185f * std::max(c, 1e-12f));
}

} // namespace

template <typename T, int Q>
kwxcRCFilterPair<T, Q>::kwxcRCFilterPair() : first(1, T(44100)), second(1, T(44100))
{
}

template <typename T, int Q>
void kwxcRCFilterPair<T, Q>::set(T sampleRate, const GENFILTER_RC_PAIR_SET* rec)
{
    const float recQ = rec->q;
    // Zero, negative and NaN all fail this test and select 0.707.
    const T q = recQ > 0.0f ? T(recQ) : T(0.707f);
    const float gain = rec->gain;

    auto configure = [&](kwxcGenfilter<T, Q>& f, int type, float freq, T g) {
        f.setSamplerate(sampleRate);
        f.setType(type);
        f.setFreq(T(freq));
        f.setQ(q);
        f.setGain(g);
    };

    const float bandPass = rec->bandPassFreq;
    // Band-pass mode takes precedence: the capacitors and the shelf are ignored, and the second
    // filter keeps its old design but does not run.
    if (bandPass > 0.0f) {
        configure(first, kwxcGenfilter<T, Q>::kBandPass, bandPass, T(gain));
        firstActive = true;
        secondActive = false;
        return;
    }

    firstActive = false;
    secondActive = false;
    bool any = false;
    const float c1 = rec->c1;
    if (c1 > 0.0f) {
        configure(first, kwxcGenfilter<T, Q>::kHighPass, rcCorner(rec->r1, c1), T(gain));
        firstActive = true;
        any = true;
    }
    const float c2 = rec->c2;
    if (c2 > 0.0f) {
        // The two parts run in series, so only one may carry the gain. With gain 0.5 and both
        // parts present, the high-pass applies 0.5 and the low-pass 1.
        configure(second, kwxcGenfilter<T, Q>::kLowPass, rcCorner(rec->r2, c2), any ? T(1) : T(gain));
        secondActive = true;
        any = true;
    }
    const float shelf = rec->shelfFreq;
    if (shelf > 0.0f) {
        second.setSamplerate(sampleRate);
        second.setType(kwxcGenfilter<T, Q>::kHighShelfCentred);
        second.setFreq(T(shelf));
        second.setDB(T(float(rec->shelfGainDb)));
        // The shelf replaces a low-pass in the second filter; the pair's gain
        // stays applied once, by the high-pass if there is one.
        second.setGain(firstActive ? T(1) : T(gain));
        secondActive = true;
        any = true;
    }
    // Both flags are still false here, so inline_process() returns its input unchanged.
    if (!any) {
        first.setupNONE(true);
        second.setupNONE(true);
    }
}

template <typename T, int Q>
void kwxcRCFilterPair<T, Q>::getRCfromFreq(T fh, T fl, T g, GENFILTER_RC_PAIR_SET* rec)
{
    // With R = 1 the capacitor alone sets the corner: 100 Hz gives C = 1 / 628.3185, about
    // 0.00159, which rcCorner() turns back into 100 Hz. A capacitor of 0 keeps that part disabled
    // in set(). The shelf, Q and band-pass fields are left as the caller had them.
    rec->r1 = 1.0f;
    rec->c1 = fh < T(1) ? 0.0f : static_cast<float>(T(1) / (T(6.283185f) * fh));
    rec->r2 = 1.0f;
    rec->c2 = fl < T(1) ? 0.0f : static_cast<float>(T(1) / (T(6.283185f) * fl));
    rec->gain = static_cast<float>(g);
}

template <typename T, int Q>
void kwxcRCFilterPair<T, Q>::clearState()
{
    first.clearState();
    second.clearState();
}

template <typename T, int Q>
void kwxcRCFilterPair<T, Q>::copyCoefficientsFrom(const kwxcRCFilterPair& d)
{
    first.setCoefficients(d.first.coefficients());
    second.setCoefficients(d.second.coefficients());
    // The flags must travel with the coefficients, or inline_process() would run a section the new
    // design leaves out, or skip one it needs.
    firstActive = d.firstActive;
    secondActive = d.secondActive;
}

template class kwxcRCFilterPair<float, 0>;
template class kwxcRCFilterPair<double, 1>;
