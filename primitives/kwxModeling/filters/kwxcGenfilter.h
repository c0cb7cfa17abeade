#pragma once
// The general linear filter: one second-order section (Audio EQ Cookbook
// biquads) and, from the same parameters, one first-order section, with state
// for two channels (0 and 1) and coefficients shared by both.
//
// Owners configure it from a stored GENFILTER_SET (set), a setup operation or
// the single-value setters, and run either the second-order or the first-order
// step per channel (the two share the x[n-1] and y[n-1] cells). Hot loops may
// read the public coefficient and state fields directly and apply
// kwxFlushDenormal to each result, exactly as the steps below do.
//
// Configuration never touches the state; clearState() zeroes it and owners call
// it when they prepare, so a NaN that got in once does not stay for ever.
//
// No lock: a coefficient update rewrites the fields in place. To change a
// running filter from another thread either hold the engine lock around the
// setter, or configure a scratch filter off the audio thread and copy its
// coefficients() into the running one with setCoefficients() under the lock.
#include <cstdint>
#include <cstring>

#include "kwxCrackers.h"
#include "kwxFlushDenormal.h"

// Stored filter record (inside module presets, programs and banks).
struct GENFILTER_SET
{
    float32le frequency;     // Hz, corner or centre
    float32le bandGainDb;    // peak or shelf gain; types 10 and 11: mix level
    float32le q;             // Q; shelf slope for the shelf types
    float32le overallGainDb; // output gain; kwxSilenceDb means silence
    int32le type;            // 0..11, see kwxcGenfilter::Type
    int32le reserved[4];     // written as 0, never read

    GENFILTER_SET() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(GENFILTER_SET) == 36);

template <typename T, int Q>
class kwxcGenfilter
{
public:
    enum Type : std::int32_t {
        kNone = 0,
        kPeakingEq = 1,
        kLowShelf = 2,
        kHighShelf = 3,
        kLowPass = 4,
        kHighPass = 5,
        kNotch = 6,
        kBandPass = 7,
        kLowShelfCentred = 8,
        kHighShelfCentred = 9,
        kLowPassMix = 10,
        kHighPassMix = 11,
    };

    // The coefficients the steps read; copied whole to swap a new design in.
    struct Coefficients
    {
        T b0, b1, b2, a1, a2;   // normalised second order, overall gain included
        T pole1, b0_1st, b1_1st; // first order
        T mixGain;
    };

    kwxcGenfilter(int type = kPeakingEq, T sampleRate = T(44100));
    virtual ~kwxcGenfilter();

    void set(const GENFILTER_SET* record);
    void setupNONE(bool mute);
    void setupEQ(T sampleRate, T frequency, T bandGainDb, T q);
    void setupLS(T sampleRate, T frequency, T bandGainDb, T slope);
    void setupHS(T sampleRate, T frequency, T bandGainDb, T slope);
    void setupLSm(T sampleRate, T frequency, T bandGainDb, T slope);
    void setupHSm(T sampleRate, T frequency, T bandGainDb, T slope);
    void setupLPm(T sampleRate, T frequency, T bandGainDb, T q);
    void setupLP(T sampleRate, T frequency, T q);
    void setupHP(T sampleRate, T frequency, T q);
    void setupBP(T sampleRate, T frequency, T q);
    void setupAA(T sampleRate); // low-pass at 0.375 * rate, Q 0.7

    // Each stores its value and recomputes, unless the value is already stored.
    void setSamplerate(T sampleRate);
    void setFreq(T frequency);
    void setQ(T q);              // Q and slope
    void setDB(T bandGainDb);
    void setGain(T linearGain);
    void setGain_in_DB(T overallGainDb);
    void setGainDB(T overallGainDb) { setGain_in_DB(overallGainDb); }
    void setType(int type);

    // Recompute from the stored parameters (after writing fields directly).
    void update();

    void clearState();

    Coefficients coefficients() const;
    void setCoefficients(const Coefficients& c);

    // Second-order step, direct form I.
    inline T inline_process_2nd_denorm(T x, int channel)
    {
        T y = b0 * x + b1 * x1[channel] + b2 * x2[channel] - a1 * y1[channel] - a2 * y2[channel];
        y = kwxFlushDenormal(y);
        x2[channel] = x1[channel];
        x1[channel] = x;
        y2[channel] = y1[channel];
        y1[channel] = y;
        return y;
    }

    // RT: n samples in place, each as inline_process_2nd_denorm gives it; the
    // state and coefficients stay in registers over the block.
    inline void process_2nd_denorm_block(T* x, int n, int channel)
    {
        const T c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
        T u1 = x1[channel], u2 = x2[channel], v1 = y1[channel], v2 = y2[channel];
        for (int i = 0; i < n; ++i) {
            const T u = x[i];
            T y = c0 * u + c1 * u1 + c2 * u2 - d1 * v1 - d2 * v2;
            y = kwxFlushDenormal(y);
            u2 = u1;
            u1 = u;
            v2 = v1;
            v1 = y;
            x[i] = y;
        }
        x1[channel] = u1;
        x2[channel] = u2;
        y1[channel] = v1;
        y2[channel] = v2;
    }

    // First-order step; the pole enters with a plus sign.
    inline T inline_process_1st_denorm(T x, int channel)
    {
        T y = b0_1st * x + b1_1st * x1[channel] + pole1 * y1[channel];
        y = kwxFlushDenormal(y);
        y1[channel] = y;
        x1[channel] = x;
        return y;
    }

    // The second-order step grouped so that the input waits on three
    // operations instead of five: (b0 x + (b1 x1 + b2 x2)) + (-a1 y1 - a2 y2).
    // The zeros' part still cancels exactly on a constant input when the
    // zeros are at DC (high-pass), so silence still decays to exact zeros;
    // results differ from inline_process_2nd_denorm by rounding.
    inline T inline_process_2nd_late(T x, int channel)
    {
        const T zeros = b1 * x1[channel] + b2 * x2[channel];
        const T poles = -(a1 * y1[channel]) - a2 * y2[channel];
        T y = (b0 * x + zeros) + poles;
        y = kwxFlushDenormal(y);
        x2[channel] = x1[channel];
        x1[channel] = x;
        y2[channel] = y1[channel];
        y1[channel] = y;
        return y;
    }

    // Tapers used by the tone stack: mild (getLogA(0.5) ~ 0.30) and steep
    // (getLogB(0.5) ~ 0.10) logarithmic pots.
    static T getLogA(T x);
    static T getLogB(T x);

    void testProperNumber(T) {}

    bool updateComplete; // cleared while an update runs
    bool configured;     // true after the first complete update
    T rawB0, rawB1, rawB2, rawA0, rawA1, rawA2; // before normalisation
    T sampleRate;
    // As set: the design limits them (frequency below 0.49 x rate, Q from
    // 0.05, slope 0.5..1.9 for the shelf-like types) without storing the limit.
    T freq;     // Hz
    T q;
    T slope;    // shelf slope
    T dbGain;   // band gain as set
    T gain;     // overall gain, linear
    T mixGain;  // types 10 and 11: the owner's dry/filtered blend, linear
    T w0, sinW0, cosW0, alpha, A, M; // intermediates of the last update
    std::int32_t type;
    T b0, b1, b2, a1, a2;        // RT: normalised second-order coefficients
    T pole1, b0_1st, b1_1st;     // RT: first-order pole and zeros
    T y2[2], y1[2], x2[2], x1[2]; // RT: per-channel history
};

// Empty hook kept for callers that mark places to stop at a denormal.
inline void kwxBreakOnDenormal(float&, bool) {}
inline void kwxBreakOnDenormal(double&, bool) {}
