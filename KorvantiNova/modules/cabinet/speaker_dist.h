#pragma once
// Loudspeaker break-up: a soft logarithmic curve bends the signal's rate of
// change (cone excursion speed) and an arc-tangent curve bends its leaky
// integral (cone position); each is taken back by the inverse linear step.
// Runs at twice the sample rate inside (midpoint sample, then the average of
// the pair). Both curves are tabulated once per setting.
#include "SPEAKER_DIST_SET.h"
#include "kwxcAutoLut.h"
#include "kwxcDiffint.h"
#include "kwxcGenfilter.h"
#include "kwxcLutTransferFunction.h"

template <typename T, int Q>
class speaker_dist : public kwxcLutTransferFunction<T, Q>
{
public:
    static constexpr int kBins = 2048;

    speaker_dist();
    virtual ~speaker_dist();
    speaker_dist(const speaker_dist&) = delete;
    speaker_dist& operator=(const speaker_dist&) = delete;

    // Build table A (resp. B) from the settings for the full rate R; both
    // clear the previous inputs and set both low-passes. Allocate.
    void setupA(T sampleRate, const SPEAKER_DIST_SET* settings);
    void setupB(T sampleRate, const SPEAKER_DIST_SET* settings);

    T transferFunction(T x) override;

    // RT: one full-rate sample of channel c (0 or 1).
    inline T inline_process(T x, int c)
    {
        const T m = (previous[c] + x) * T(0.5);
        previous[c] = x;
        const T u1 = inputLowPass.inline_process_2nd_denorm(m, c);
        const T u2 = inputLowPass.inline_process_2nd_denorm(x, c);
        const T r1 = bend(u1, c);
        const T r2 = bend(u2, c);
        const T o1 = outputLowPass.inline_process_2nd_denorm(r1, c);
        const T o2 = outputLowPass.inline_process_2nd_denorm(r2, c);
        return (o1 + o2) * T(0.5);
    }

    // RT: n full-rate samples of channel c in place, each flushed when
    // denormal and then as inline_process gives it. Taken stage by stage over
    // pieces of the block: per sample the stages make one long chain, which
    // the processor cannot overlap from one sample to the next; stage by stage
    // only each stage's own recursion waits.
    void process_block(T* x, int n, int c)
    {
        constexpr int kPiece = 64;
        T s[2 * kPiece];
        for (int done = 0; done < n; done += kPiece) {
            T* const p = x + done;
            const int m = n - done < kPiece ? n - done : kPiece;
            T last = previous[c];
            for (int i = 0; i < m; ++i) {
                const T v = kwxFlushDenormal(p[i]);
                s[2 * i] = (last + v) * T(0.5);
                s[2 * i + 1] = v;
                last = v;
            }
            previous[c] = last;
            inputLowPass.process_2nd_denorm_block(s, 2 * m, c);
            for (int j = 0; j < 2 * m; ++j) {
                const T d = derivativeStage.differentiate(s[j], c);
                s[j] = (d > T(0) ? T(1) : T(-1)) * tableA.lookupUpValue(d < T(0) ? -d : d, 0);
            }
            for (int j = 0; j < 2 * m; ++j)
                s[j] = integralStage.integrate(derivativeStage.integrate(s[j], c), c);
            for (int j = 0; j < 2 * m; ++j) {
                const T e = s[j];
                const T z = (e > T(0) ? T(1) : T(-1)) * tableB.lookupUpValue(e < T(0) ? -e : e, 0);
                s[j] = integralStage.differentiate(z, c);
            }
            outputLowPass.process_2nd_denorm_block(s, 2 * m, c);
            for (int i = 0; i < m; ++i)
                p[i] = (s[2 * i] + s[2 * i + 1]) * T(0.5);
        }
    }

    // Curve state, only read while a table is built.
    bool curveIsA = true;
    bool linear = true;
    T k = T(1);
    T g = T(1);

    kwxcAutoLut<kBins, 1, T, Q> tableA; // log curve over [0, 2)
    kwxcAutoLut<kBins, 1, T, Q> tableB; // arc tangent over [0, 100)
    kwxcDiffint<T, Q> derivativeStage;  // RT: around table A, at 2 R
    kwxcDiffint<T, Q> integralStage;    // RT: around table B, at 2 R
    kwxcGenfilter<T, Q> inputLowPass;   // RT: twice-rate stream before the curves
    kwxcGenfilter<T, Q> outputLowPass;  // RT: twice-rate stream after them
    T previous[2] = {T(0), T(0)};       // RT: last full-rate input per channel

private:
    inline T bend(T u, int c)
    {
        const T d = derivativeStage.differentiate(u, c);
        const T y = (d > T(0) ? T(1) : T(-1)) * tableA.lookupUpValue(d < T(0) ? -d : d, 0);
        const T w = derivativeStage.integrate(y, c);
        const T e = integralStage.integrate(w, c);
        const T z = (e > T(0) ? T(1) : T(-1)) * tableB.lookupUpValue(e < T(0) ? -e : e, 0);
        return integralStage.differentiate(z, c);
    }
    void setFilters(T sampleRate);
};

extern template class speaker_dist<float, 0>;
extern template class speaker_dist<double, 1>;
