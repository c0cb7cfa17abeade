/*
 * Designs a second-order and a first-order filter from one set of parameters: type, rate, corner,
 * band gain, Q or slope, and overall gain. The setters store their values and call update(), which
 * recomputes the coefficients from scratch, limiting bad input on local copies. Changing a
 * parameter leaves the signal memories alone, so a running filter carries on with the new
 * coefficients; clearState() is the separate way to silence it.
 */
#include "kwxcGenfilter.h"

#include <cfloat>
#include <cmath>

#include "kwxFilterMath.h"

namespace {

// Constants are the single-precision literals, widened in the double engine, so
// both engines design the same filter.
template <typename T>
struct Const
{
    // Slightly below 2 pi, and used by both designs; a more exact value would shift every corner.
    static constexpr T twoPi = T(6.283f);
    static constexpr T qFloor = T(0.05f);
    // Keeps w0 at or below about 3.079, under pi, so that sinW0 and alpha stay positive.
    static constexpr T nyquistCap = T(0.49f);
    static constexpr T slopeMin = T(0.5f);
    static constexpr T slopeMax = T(1.9f);
    static constexpr T lpZero = T(0.12f);
    static constexpr T aaQ = T(0.7f);
};

// Presets are outside input: a corner below this is meaningless and would
// put the first-order pole on the unit circle.
constexpr double kMinFrequency = 0.5;
// Beyond this the gain laws leave the representable range.
constexpr double kMaxAbsDb = 1000.0;

// Overall gain from dB: the silence value gives 0, absurd or NaN values 0 dB.
float guardedDbToGain(float dB)
{
    // Must come before the range test, which would turn silence into 0 dB, a gain of 1.
    if (dB == kwxSilenceDb)
        return 0.0f;
    if (!(std::fabs(dB) <= static_cast<float>(kMaxAbsDb)))
        dB = 0.0f;
    return kwxDbToGain(dB);
}

bool isShelfLike(std::int32_t type)
{
    // The mask has bits 2, 3 and 8 to 11 set, and those type codes return true. The range test
    // comes first because a shift by a negative count or by 32 and more is undefined.
    return type >= 0 && type < 32 && ((0xF0Cu >> type) & 1u) != 0;
}

} // namespace

template <typename T, int Q>
kwxcGenfilter<T, Q>::kwxcGenfilter(int type_, T sampleRate_)
{
    sampleRate = sampleRate_;
    updateComplete = false;
    configured = false;
    q = T(1);
    slope = T(1);
    gain = T(1);
    dbGain = T(0);
    mixGain = T(0);
    type = type_;
    // Starting corner for the type, used until a setter or record replaces it.
    switch (type_) {
    case kPeakingEq:
        freq = T(600);
        break;
    case kLowShelf:
    case kLowShelfCentred:
        freq = T(160);
        break;
    case kHighShelf:
    case kHighShelfCentred:
        freq = T(12000);
        break;
    default:
        freq = T(1000);
        break;
    }
    // A filter built with a code outside 1..11 passes its input until configured.
    rawB0 = rawA0 = T(1);
    rawB1 = rawB2 = rawA1 = rawA2 = T(0);
    b0 = T(1);
    b1 = b2 = a1 = a2 = T(0);
    w0 = sinW0 = cosW0 = alpha = T(0);
    A = M = T(1);
    pole1 = T(0);
    b0_1st = T(1);
    b1_1st = T(0);
    clearState();
    // Comes last because the design reads the fields set above. For a code outside 1..11 it
    // returns early and the pass-through values stay.
    update();
}

template <typename T, int Q>
kwxcGenfilter<T, Q>::~kwxcGenfilter() = default;

// Clears both channels' memories; the coefficients stay, so no new design is needed.
template <typename T, int Q>
void kwxcGenfilter<T, Q>::clearState()
{
    for (int c = 0; c < 2; ++c)
        y2[c] = y1[c] = x2[c] = x1[c] = T(0);
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::set(const GENFILTER_SET* record)
{
    // A record of type 0 means no filtering; its other fields are ignored.
    if (record->type == 0) {
        setupNONE(false);
        return;
    }
    const float bandDb = record->bandGainDb;
    const float frequency = record->frequency;
    const float overallDb = record->overallGainDb;
    const float recQ = record->q;
    // Stored unguarded: update() limits it, and the mix types must still recognise the silence
    // value.
    dbGain = T(bandDb);
    freq = T(frequency);
    gain = T(guardedDbToGain(overallDb));
    q = T(recQ);
    // The record has one field for both; the shelves' second-order design takes it as slope, the
    // other types as Q.
    slope = T(recQ);
    type = record->type;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setupNONE(bool mute)
{
    // A shelf of 0 dB has equal numerator and denominator, so it passes the input times the gain.
    // When muted the numerator is 0, and only the feedback memories ring out.
    type = kLowShelf;
    freq = T(1000);
    dbGain = T(0);
    q = slope = T(0.5f);
    // The rate stays: it is the rate the filter runs at, and the next design
    // (a setter, or the owner's next record) must be made for it.
    gain = mute ? T(0) : T(1);
    update();
}

// Each expansion replaces all the parameters, returns the overall gain to 1 and designs once at
// the end.
#define KWX_GENFILTER_SETUP(name, typeCode)                                     \
    template <typename T, int Q>                                               \
    void kwxcGenfilter<T, Q>::name(T sr, T frequency, T bandDb, T qOrSlope)    \
    {                                                                          \
        sampleRate = sr;                                                       \
        freq = frequency;                                                      \
        dbGain = bandDb;                                                       \
        q = slope = qOrSlope;                                                  \
        gain = T(1);                                                           \
        type = typeCode;                                                       \
        update();                                                              \
    }
KWX_GENFILTER_SETUP(setupEQ, kPeakingEq)
KWX_GENFILTER_SETUP(setupLS, kLowShelf)
KWX_GENFILTER_SETUP(setupHS, kHighShelf)
KWX_GENFILTER_SETUP(setupLSm, kLowShelfCentred)
KWX_GENFILTER_SETUP(setupHSm, kHighShelfCentred)
KWX_GENFILTER_SETUP(setupLPm, kLowPassMix)
#undef KWX_GENFILTER_SETUP

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setupLP(T sr, T frequency, T q_)
{
    sampleRate = sr;
    freq = frequency;
    // Drops a band gain left by an earlier setup, so a later setType() to a shelf starts flat.
    dbGain = T(0);
    q = slope = q_;
    gain = T(1);
    type = kLowPass;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setupHP(T sr, T frequency, T q_)
{
    sampleRate = sr;
    freq = frequency;
    dbGain = T(0);
    q = slope = q_;
    gain = T(1);
    type = kHighPass;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setupBP(T sr, T frequency, T q_)
{
    sampleRate = sr;
    freq = frequency;
    dbGain = T(0);
    q = slope = q_;
    gain = T(1);
    type = kBandPass;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setupAA(T sr)
{
    sampleRate = sr;
    // Three quarters of the Nyquist frequency: 16537.5 Hz at 44100 Hz.
    freq = sr * T(0.5) * T(0.75);
    dbGain = T(0);
    q = slope = Const<T>::aaQ;
    gain = T(1);
    type = kLowPass;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setSamplerate(T v)
{
    // An unchanged value skips the costly redesign; the setters below do the same.
    if (v == sampleRate)
        return;
    sampleRate = v;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setFreq(T v)
{
    if (v == freq)
        return;
    freq = v;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setQ(T v)
{
    if (v == q)
        return;
    // Slope follows Q here, so both readings of the parameter stay equal.
    q = slope = v;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setDB(T v)
{
    if (v == dbGain)
        return;
    dbGain = v;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setGain(T v)
{
    if (v == gain)
        return;
    gain = v;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setGain_in_DB(T v)
{
    const T g = T(guardedDbToGain(static_cast<float>(v)));
    // Compares the converted gain, since that is what is stored.
    if (g == gain)
        return;
    gain = g;
    update();
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setType(int v)
{
    if (v == type)
        return;
    type = v;
    update();
}

// Together with setCoefficients() this lets a finished design be saved and put back without
// computing it again.
template <typename T, int Q>
typename kwxcGenfilter<T, Q>::Coefficients kwxcGenfilter<T, Q>::coefficients() const
{
    return Coefficients{b0, b1, b2, a1, a2, pole1, b0_1st, b1_1st, mixGain};
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::setCoefficients(const Coefficients& c)
{
    // The stored parameters are not changed to match, so the next update() overwrites these
    // values.
    b0 = c.b0;
    b1 = c.b1;
    b2 = c.b2;
    a1 = c.a1;
    a2 = c.a2;
    pole1 = c.pole1;
    b0_1st = c.b0_1st;
    b1_1st = c.b1_1st;
    mixGain = c.mixGain;
}

template <typename T, int Q>
void kwxcGenfilter<T, Q>::update()
{
    using C = Const<T>;
    // Stays false when the type is unknown and the design stops early.
    updateComplete = false;

    // The limits below shape the design only: the stored values stay as set,
    // so a band capped at a low rate comes back whole at a higher one.
    const T flooredQ = q >= C::qFloor ? q : C::qFloor; // also catches NaN

    // The first-order section starts as a pass-through; types without such a form, and failed
    // shelves, rely on this.
    pole1 = T(0);
    b0_1st = T(1);
    b1_1st = T(0);

    // The rate comes from the engine; a broken one must not poison the design.
    const T sr = (sampleRate > T(0) && sampleRate < T(1e9)) ? sampleRate : T(44100);
    const T cap = C::nyquistCap * sr;
    T f = freq;
    if (f >= cap)
        f = cap;
    // The negated test also sends a NaN corner to the lower limit.
    if (!(f >= T(kMinFrequency)))
        f = T(kMinFrequency);

    T workQ = flooredQ;
    T workSlope = slope;
    if (isShelfLike(type)) {
        workQ = flooredQ < C::slopeMin ? C::slopeMin : (flooredQ <= C::slopeMax ? flooredQ : C::slopeMax);
        workSlope = slope < C::slopeMin ? C::slopeMin : (slope <= C::slopeMax ? slope : C::slopeMax);
    }

    // Silence also becomes 0 dB here; the mix types look at the stored value again further down.
    const T workDb = (std::fabs(dbGain) <= T(kMaxAbsDb)) ? dbGain : T(0);

    // A * A is the band's gain: 12 dB gives A = 1.995 and a gain of 3.98. This is the 20 log10
    // decibel, whereas the first-order shelves use kwxDbToGain, which gives 4.0.
    A = std::sqrt(std::pow(T(10), workDb / T(20)));
    w0 = f * C::twoPi / sr;
    sinW0 = std::sin(w0);
    cosW0 = std::cos(w0);
    alpha = sinW0 / (T(2) * workQ);
    // Types other than shelves keep their slope unlimited, so it may be 0 or negative here; M
    // matters only to the shelves.
    if (workSlope > T(0)) {
        const T m2 = (A * A + T(1)) / workSlope - (A - T(1)) * (A - T(1));
        // High gain with a steep slope makes m2 negative: A = 10 and slope 1.9 give about -28,
        // whose root would be NaN.
        M = std::sqrt(m2 > T(0) ? m2 : T(0));
    } else {
        M = T(0);
    }

    // For an unknown type the second-order coefficients keep their previous values, while the
    // first-order section is already a pass-through.
    if (type < 1 || type > 11)
        return;

    const T c = cosW0;
    const T beta = M * sinW0;
    switch (type) {
    case kPeakingEq:
        rawB0 = T(1) + alpha * A;
        rawB1 = T(-2) * c;
        rawB2 = T(1) - alpha * A;
        rawA0 = T(1) + alpha / A;
        rawA1 = T(-2) * c;
        rawA2 = T(1) - alpha / A;
        break;
    // Gain A * A at DC and 1 at Nyquist. The centred variant differs only in the first-order
    // section.
    case kLowShelf:
    case kLowShelfCentred:
        rawB0 = A * ((A + T(1)) - (A - T(1)) * c + beta);
        rawB1 = T(2) * A * ((A - T(1)) - (A + T(1)) * c);
        rawB2 = A * ((A + T(1)) - (A - T(1)) * c - beta);
        rawA0 = (A + T(1)) + (A - T(1)) * c + beta;
        rawA1 = T(-2) * ((A - T(1)) + (A + T(1)) * c);
        rawA2 = (A + T(1)) + (A - T(1)) * c - beta;
        break;
    // The mirror image: gain 1 at DC and A * A at Nyquist.
    case kHighShelf:
    case kHighShelfCentred:
        rawB0 = A * ((A + T(1)) + (A - T(1)) * c + beta);
        rawB1 = T(-2) * A * ((A - T(1)) + (A + T(1)) * c);
        rawB2 = A * ((A + T(1)) + (A - T(1)) * c - beta);
        rawA0 = (A + T(1)) - (A - T(1)) * c + beta;
        rawA1 = T(2) * ((A - T(1)) - (A + T(1)) * c);
        rawA2 = (A + T(1)) - (A - T(1)) * c - beta;
        break;
    // Unity gain at DC; the mix variant adds only mixGain.
    case kLowPass:
    case kLowPassMix:
        rawB0 = (T(1) - c) / T(2);
        rawB1 = T(1) - c;
        rawB2 = (T(1) - c) / T(2);
        rawA0 = T(1) + alpha;
        rawA1 = T(-2) * c;
        rawA2 = T(1) - alpha;
        break;
    case kHighPass:
    case kHighPassMix:
        rawB0 = (T(1) + c) / T(2);
        rawB1 = -(T(1) + c);
        rawB2 = (T(1) + c) / T(2);
        rawA0 = T(1) + alpha;
        rawA1 = T(-2) * c;
        rawA2 = T(1) - alpha;
        break;
    // The zeros lie on the unit circle at w0, so the corner frequency itself is removed.
    case kNotch:
        rawB0 = T(1);
        rawB1 = T(-2) * c;
        rawB2 = T(1);
        rawA0 = T(1) + alpha;
        rawA1 = T(-2) * c;
        rawA2 = T(1) - alpha;
        break;
    // Gain 1 at the corner, 0 at DC and Nyquist.
    case kBandPass:
        rawB0 = alpha;
        rawB1 = T(0);
        rawB2 = -alpha;
        rawA0 = T(1) + alpha;
        rawA1 = T(-2) * c;
        rawA2 = T(1) - alpha;
        break;
    default:
        break;
    }

    // The overall gain scales the numerator only, so it cannot move the poles.
    const T g = gain;
    b0 = g * rawB0 / rawA0;
    b1 = g * rawB1 / rawA0;
    b2 = g * rawB2 / rawA0;
    // a1 and a2 keep the denominator's sign, so the filter step subtracts them, whereas pole1 is
    // added.
    a1 = rawA1 / rawA0;
    a2 = rawA2 / rawA0;
    if (!(std::isfinite(b0) && std::isfinite(b1) && std::isfinite(b2) && std::isfinite(a1) && std::isfinite(a2))) {
        // Gain law out of range (hundreds of dB): a flat section, not NaNs.
        b0 = g;
        b1 = b2 = a1 = a2 = T(0);
    }

    // First-order section.
    auto expOmega = [sr](T x) { return std::exp(-(x * C::twoPi / sr)); };
    const float dbF = static_cast<float>(workDb);
    // Pole at fp, zero at fz, and b0 scaled so that the gain at DC is gDC. A zero so low that z
    // rounds to 1 makes d 0, and the finite test catches the result.
    auto shelf = [&](T fp, T fz, T gDC) {
        const T p = expOmega(fp);
        const T z = expOmega(fz);
        const double d = std::fabs(static_cast<double>(z) - 1.0);
        const T nb0 = T(static_cast<double>(gDC * (T(1) - p)) / d);
        const T nb1 = -z * nb0;
        if (std::isfinite(nb0) && std::isfinite(nb1)) {
            pole1 = p;
            b0_1st = nb0;
            b1_1st = nb1;
        } else {
            // Gain law out of range: keep the overall gain, drop the shelf.
            b0_1st = g;
        }
    };
    switch (type) {
    case kLowPass:
    case kLowPassMix:
        // 1000 Hz at 44100 Hz gives a pole of 0.867 and, with g = 1, b0_1st = 0.119. Dividing by 1
        // + lpZero keeps the DC gain at g.
        pole1 = expOmega(f);
        b0_1st = g * (T(1) - pole1) / (T(1) + C::lpZero);
        b1_1st = C::lpZero * b0_1st;
        break;
    case kHighPass:
    case kHighPassMix:
        pole1 = expOmega(f);
        // Gives gain g at Nyquist; the opposite b1_1st makes it 0 at DC.
        b0_1st = g * (T(1) + pole1) / T(2);
        b1_1st = -b0_1st;
        break;
    case kLowShelf: {
        // K is the inverse band gain. +6 dB gives K = 0.5, pole at f, zero at 2f and DC gain 2g;
        // -6 dB gives K = 2, pole at 2f, zero at f and DC gain g/2.
        const T K = T(kwxDbToGain(-dbF));
        if (dbF < 0.0f)
            shelf(f * K, f, g / K);
        else
            shelf(f, f / K, g / K);
        break;
    }
    case kHighShelf: {
        // +6 dB gives H = 2, with the pole at f and the zero at f/2; a cut swaps them. DC stays at
        // g.
        const T H = T(kwxDbToGain(dbF));
        if (dbF < 0.0f)
            shelf(f * H, f, g);
        else
            shelf(f, f / H, g);
        break;
    }
    case kLowShelfCentred: {
        // Half the band gain goes to each side of f: +12 dB gives s = 0.5, pole at f/2, zero at 2f
        // and DC gain 4g.
        const T s = T(kwxDbToGain(-dbF / 2.0f));
        shelf(f * s, f / s, g / (s * s));
        break;
    }
    case kHighShelfCentred: {
        const T s = T(kwxDbToGain(dbF / 2.0f));
        shelf(f * s, f / s, g);
        break;
    }
    default:
        break;
    }

    if (type == kLowPassMix || type == kHighPassMix) {
        // The silence value removes the band completely (a depth ratio of 0).
        const T mg = static_cast<float>(dbGain) == kwxSilenceDb ? T(0) : T(kwxDbToGain(dbF)) * g;
        // -6 dB with g = 1 gives 0.5; a band gain too large for a float falls back to g.
        mixGain = std::isfinite(mg) ? mg : g;
    }

    updateComplete = true;
    configured = true;
}

template <typename T, int Q>
T kwxcGenfilter<T, Q>::getLogA(T x)
{
    // Maps 0 to 0 and 1 to 1, with 0.5 giving about 0.30. x must stay below 1.2 to keep the
    // logarithm's argument positive.
    return T(1.0 - std::log((1.0 - static_cast<double>(x)) * 5.0 + 1.0) / std::log(6.0));
}

template <typename T, int Q>
T kwxcGenfilter<T, Q>::getLogB(T x)
{
    // The same curve bent harder: 0.5 gives about 0.10, and x must stay below 1.001.
    return T(1.0 - std::log((1.0 - static_cast<double>(x)) * 1000.0 + 1.0) / std::log(1001.0));
}

template class kwxcGenfilter<float, 0>;
template class kwxcGenfilter<double, 1>;
