// The component values and measured curves of the tone-stack models that are
// not network-M/Z variants: network A, network F, the tabulated model and the
// band-split models.
#include <iterator>

#include "kwxFilterMath.h"
#include "kwxcTonestack.h"

namespace {

// Tabulated model (type 2).
constexpr iARRAY kBassGainDb[] = {{1, -11.5f}, {0.7f, -14}, {0.5f, -17.4f}, {0.2f, -22.4f}, {0.1f, -26.2f}, {0, -31.2f}};
// Each pair is a tapered middle position 0..1 and a corner in Hz. Both mid corners fall as the
// knob rises.
constexpr iARRAY kMidHPFreq[] = {{0, 380}, {0.1f, 340}, {0.2f, 330}, {0.3f, 320}, {0.4f, 300}, {0.7f, 270}, {1, 260}};
constexpr iARRAY kMidLPFreq[] = {{0, 1600}, {0.1f, 1500}, {0.2f, 1400}, {0.3f, 1300},
                                 {0.4f, 1200}, {0.7f, 1100}, {1, 980}};
constexpr iARRAY kMidGainDb[] = {{0, -50}, {0.1f, -35.7f}, {0.2f, -25.2f}, {0.3f, -23.6f},
                                 {0.4f, -21.6f}, {0.7f, -19.3f}, {1, -13.8f}};
// Looked up with the plain treble position, whereas the bass and mid tables expect the position
// after getLogA.
constexpr iARRAY kTrebleGainDb[] = {{0, -50}, {1, -20}};

// Band-split curves over the table position 0..250: crunch (type 16).
constexpr iARRAY db_0[] = {{250, 10}, {200, -0.5f}, {150, -6.1f}, {100, -10.6f}, {50, -16}, {25, -20.5f}, {5, -28}};
constexpr iARRAY db_1[] = {{250, 12.5f}, {200, 1.36f}, {150, -4.3f}, {100, -9}, {50, -14.7f}, {25, -19.4f}, {5, -27}};
constexpr iARRAY db_2[] = {{250, 1.1f}, {200, -7.2f}, {150, -12}, {100, -16}, {50, -21}, {25, -25}, {5, -35}};
constexpr iARRAY db_3[] = {{250, -0.2f}, {200, -9}, {150, -14}, {100, -18}, {50, -22}, {25, -26}, {5, -35}};
constexpr iARRAY db_4[] = {{250, 16}, {200, 7}, {150, 0.5f}, {100, -5.5f}, {50, -13}, {25, -20}, {5, -35}};
// Crossover corners in Hz, numbered from the highest down: at position 250 they are 20000, 17500,
// 655 and 610. The order matters because each section works on what the one before it left over.
constexpr iARRAY freq_0[] = {{250, 20000}, {200, 11000}, {150, 8300}, {100, 7350}, {50, 7000}};
constexpr iARRAY freq_1[] = {{250, 17500}, {200, 7000}, {150, 5000}, {100, 4300}, {50, 3886}, {25, 3750}, {5, 3600}};
constexpr iARRAY freq_2[] = {{250, 655}, {200, 480}, {150, 420}, {100, 390}, {50, 370}};
constexpr iARRAY freq_3[] = {{250, 610}, {200, 425}, {150, 375}, {100, 355}, {50, 350}};

// Ultra curves (types 15 and 20).
constexpr iARRAY db_0_0[] = {{250, 11.9f}, {200, 2}, {150, -3.6f}, {100, -8.5f}, {50, -15}, {25, -20}, {5, -28}};
constexpr iARRAY db_1_0[] = {{250, 14}, {200, 4.4f}, {150, -1.5f}, {100, -6.9f}, {50, -13.5f}, {25, -18.8f}, {5, -27}};
constexpr iARRAY db_2_0[] = {{250, 2}, {200, -5}, {150, -9.6f}, {100, -14}, {50, -19.5f}, {25, -25}, {5, -35}};
constexpr iARRAY db_3_0[] = {{250, 0.5f}, {200, -7.2f}, {150, -12}, {100, -16}, {50, -21}, {25, -25}, {5, -33}};
constexpr iARRAY db_4_0[] = {{250, 16}, {200, 7}, {150, 0.6f}, {100, -5.5f}, {50, -13.4f}, {25, -19}, {5, -24}};
constexpr iARRAY freq_0_0[] = {{250, 22000}, {200, 11200}, {150, 8200}, {100, 7000}, {50, 6500}};
constexpr iARRAY freq_1_0[] = {{250, 19000}, {200, 8000}, {150, 5300}, {100, 4300}, {50, 3750}, {25, 3600}, {5, 3425}};
constexpr iARRAY freq_2_0[] = {{250, 660}, {200, 490}, {150, 425}, {100, 390}, {50, 370}, {25, 350}};
constexpr iARRAY freq_3_0[] = {{250, 610}, {200, 420}, {150, 360}, {100, 337}};

struct Curve
{
    // Borrowed, not owned: the tables are namespace constants and outlive each Curve.
    const iARRAY* points;
    int count;
    float at(float x) const { return getInterArray(points, count, x); }
};
// Takes the point count from the array type, so adding or removing a table point needs no second
// edit.
template <std::size_t N>
constexpr Curve curve(const iARRAY (&a)[N])
{
    return Curve{a, int(N)};
}

struct NetworkA
{
    float RT, CT;
    bool logTreble; // treble gain through getLogA
    float RBscale;  // 0: 25k - 25k m + 1M getLogB(b); else RBscale * getLogB(b)
    float CB, RS, CM;
    float levelDb;
};

} // namespace

template <typename T, int Q>
void kwxcTonestack<T, Q>::buildNetworkA(int type, T b, T m, T t)
{
    using F = kwxcGenfilter<T, Q>;
    NetworkA n{};
    T gm = T(0);
    switch (type) {
    case 0:
        n = {220e3f, 470e-12f, false, 0.0f, 22e-9f, 33e3f, 22e-9f, -5.0f};
        // 58 kOhm is the whole 25 kOhm pot plus the 33 kOhm resistor, so the gain is linear in m:
        // 0.5 gives about 0.22. Type 6 does the same with 25 + 47 = 72 kOhm.
        gm = T(25e3f) * m / T(58e3f);
        break;
    case 10:
        n = {220e3f, 250e-12f, false, 0.0f, 22e-9f, 33e3f, 22e-9f, -5.0f};
        gm = T(25e3f) * m / T(58e3f);
        break;
    case 6:
        n = {220e3f, 680e-12f, false, 0.0f, 20e-9f, 47e3f, 20e-9f, -5.0f};
        gm = T(25e3f) * m / T(72e3f);
        break;
    case 1:
        n = {250e3f, 250e-12f, true, 250e3f, 100e-9f, 100e3f, 47e-9f, -1.0f};
        // Here the knob is in the denominator too, so the gain is not linear: m = 0.5 gives 5 /
        // 105, about 0.048, and m = 1 gives 10 / 110, about 0.091.
        gm = T(10e3f) * m / (T(100e3f) + T(10e3f) * m);
        break;
    case 7:
        n = {250e3f, 500e-12f, true, 250e3f, 100e-9f, 100e3f, 47e-9f, -1.0f};
        // A fixed 8.2 kOhm replaces the middle pot, giving about 0.076. The middle knob has no
        // effect on type 7, since its bass resistance does not use m either.
        gm = T(8.2e3f) / (T(8.2e3f) + T(100e3f));
        break;
    default: // 3
        n = {250e3f, 150e-12f, true, 250e3f, 100e-9f, 75e3f, 47e-9f, -2.0f};
        gm = T(30e3f) * m / (T(75e3f) + T(30e3f) * m);
        break;
    }
    // In the first form the rest of the 25 kOhm middle pot adds to the bass resistance: m = 0.2
    // adds 20 kOhm and m = 1 adds none, so the middle knob also shifts the bass corner.
    const T rb = n.RBscale == 0.0f ? T(25e3f) - T(25e3f) * m + T(1e6f) * F::getLogB(b) : T(n.RBscale) * F::getLogB(b);

    GENFILTER_RC_PAIR_SET& treble = appendSection();
    treble.r1 = n.RT;
    treble.c1 = n.CT;
    treble.gain = float(n.logTreble ? F::getLogA(t) : t);

    GENFILTER_RC_PAIR_SET& bass = appendSection();
    bass.r1 = float(rb);
    bass.c1 = n.CB;
    bass.r2 = n.RS;
    bass.c2 = n.CM;
    // The bass knob acts through r1 alone in this network, so the gain stays fixed.
    bass.gain = 1.0f;

    GENFILTER_RC_PAIR_SET& mid = appendSection();
    mid.r1 = n.RS;
    mid.c1 = n.CM;
    mid.gain = float(gm);

    levelDb_ = n.levelDb;
}

// The middle parameter is unnamed because this network has no middle control; the knob changes
// nothing for type 8.
template <typename T, int Q>
void kwxcTonestack<T, Q>::buildNetworkF(T b, T, T t)
{
    using F = kwxcGenfilter<T, Q>;
    const T Rb = T(1e6f) * F::getLogA(b);
    const T Rt = T(1e6f) * F::getLogA(t);
    const T Rp = T(kwxParallellResistors(float(T(1e6f) - Rb), 10e3f));
    // The two divisions are exact in the quality engine; the real-time engine
    // has always multiplied by their single-precision reciprocals.
    const T inv156 = sizeof(T) == 4 ? T(0.641025662f) : T(1) / T(1.56);
    const T inv166 = sizeof(T) == 4 ? T(0.0602409653f) : T(1) / T(16.6);

    GENFILTER_RC_PAIR_SET& s1 = appendSection();
    // The part of the treble pot below the wiper is loaded by 600 kOhm and the rest is in series:
    // Rt = 1 MOhm gives 375 kOhm.
    s1.r1 = float(T(kwxParallellResistors(float(Rt), 600e3f)) + (T(1e6f) - Rt));
    s1.c1 = 47e-12f;
    s1.gain = float(F::getLogA(t) * inv156);

    GENFILTER_RC_PAIR_SET& s2 = appendSection();
    s2.r1 = 156e3f;
    s2.c1 = 44e-9f;
    // More treble lowers this path: Rt = 0 gives 1 / 16.6, about 0.060, and Rt = 1 MOhm gives
    // 0.375 / 16.6, about 0.023. The next section's gain also has Rt in its denominator.
    s2.gain = float(T(600e3f) / (T(600e3f) + Rt) * inv166);

    GENFILTER_RC_PAIR_SET& s3 = appendSection();
    s3.r1 = float(T(156e3f) + Rp);
    s3.c1 = 22e-9f;
    s3.r2 = kwxParallellResistors(kwxParallellResistors(156e3f, 600e3f), float(T(1e6f) - Rp));
    s3.c2 = 22e-9f;
    s3.gain = float(Rb / (Rb + T(156e3f)) * T(600e3f) / (T(600e3f) + Rp + Rt));
    levelDb_ = 0.0f;
}

template <typename T, int Q>
void kwxcTonestack<T, Q>::buildTabulated(T b, T m, T t)
{
    using F = kwxcGenfilter<T, Q>;
    using P = kwxcRCFilterPair<T, Q>;
    const float lb = float(F::getLogA(b));
    const float lm = float(F::getLogA(m));
    // The bass corner is fixed at 350 Hz, so the knob sets only the level, from -31.2 dB at
    // position 0 to -11.5 dB at 1.
    P::getRCfromFreq(T(0), T(350), T(kwxDbToGain(curve(kBassGainDb).at(lb))), &appendSection());
    // High-pass corner first, then low-pass at a fifth of the table value. At lm = 1 that is 260
    // Hz and 196 Hz, with a gain of -13.8 + 12 = -1.8 dB before the overall 6 dB.
    P::getRCfromFreq(T(curve(kMidHPFreq).at(lm)), T(0.2f) * T(curve(kMidLPFreq).at(lm)),
                     T(kwxDbToGain(curve(kMidGainDb).at(lm) + 12.0f)), &appendSection());
    P::getRCfromFreq(T(5000), T(0), T(kwxDbToGain(curve(kTrebleGainDb).at(float(t)))), &appendSection());
    // This path ignores the knobs, so it keeps contributing when all three are at 0.
    P::getRCfromFreq(T(2300), T(2300), T(kwxDbToGain(-30.0f)), &appendSection());
    levelDb_ = 6.0f;
}

template <typename T, int Q>
void kwxcTonestack<T, Q>::buildBandSplit(int type, T b, T m, T t)
{
    using P = kwxcRCFilterPair<T, Q>;
    const bool crunch = type == 16;
    const Curve D[5] = {crunch ? curve(db_0) : curve(db_0_0), crunch ? curve(db_1) : curve(db_1_0),
                        crunch ? curve(db_2) : curve(db_2_0), crunch ? curve(db_3) : curve(db_3_0),
                        crunch ? curve(db_4) : curve(db_4_0)};
    const Curve Fc[4] = {crunch ? curve(freq_0) : curve(freq_0_0), crunch ? curve(freq_1) : curve(freq_1_0),
                         crunch ? curve(freq_2) : curve(freq_2_0), crunch ? curve(freq_3) : curve(freq_3_0)};
    // The sections now form a chain: each takes its band out of the signal and passes on the
    // remainder, instead of all being fed the same input.
    sumMode = false;
    // The level has to stay 0 dB: recalculate multiplies it into the section gains, and any other
    // value would make each crossover subtract the wrong amount from the remainder.
    levelDb_ = 0.0f;
    // The taper is applied to the reversed knob and the result reversed back, then stretched to
    // the tables' 0..250 scale.
    const float xt = (1.0f - linToLogTaperB(1.0f - float(t))) * 250.0f;
    const float xm = (1.0f - linToLogTaperB(1.0f - float(m))) * 250.0f;
    const float xb = (1.0f - linToLogTaperB(1.0f - float(b))) * 250.0f;
    // Bands 0 and 1 follow treble, 2 and 3 middle, and 4 bass.
    const float pos[5] = {xt, xt, xm, xm, xb};
    // Each weight is relative to the curve's own value at 250, so that position gives a gain of 1.
    // Crunch band 0 at 200 gives -0.5 - 10 = -10.5 dB, about 0.3.
    for (int i = 0; i < 5; ++i)
        bandGains[i] = T(kwxDbToGain(D[i].at(pos[i]) - D[i].at(250.0f)));
    // Four crossovers make five bands; the fifth is the remainder weighted by bandGains[4]. The
    // bass position therefore moves no corner, only that last weight.
    for (int i = 0; i < 4; ++i)
        P::getRCfromFreq(T(Fc[i].at(pos[i])), T(0), T(1), &appendSection());
}

// The bodies live here while recalculate calls them from another source file, so each engine type
// must be instantiated explicitly or the link fails.
template void kwxcTonestack<float, 0>::buildNetworkA(int, float, float, float);
template void kwxcTonestack<float, 0>::buildNetworkF(float, float, float);
template void kwxcTonestack<float, 0>::buildTabulated(float, float, float);
template void kwxcTonestack<float, 0>::buildBandSplit(int, float, float, float);
template void kwxcTonestack<double, 1>::buildNetworkA(int, double, double, double);
template void kwxcTonestack<double, 1>::buildNetworkF(double, double, double);
template void kwxcTonestack<double, 1>::buildTabulated(double, double, double);
template void kwxcTonestack<double, 1>::buildBandSplit(int, double, double, double);
