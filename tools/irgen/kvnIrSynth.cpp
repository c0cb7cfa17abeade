/*
 * Builds impulse responses as sample buffers in double precision and hands them back as floats for
 * the generator to write. Both synthesis routines follow one path: place arrivals in a zeroed
 * buffer, add seeded noise under an exponential decay, run the buffer through second-order filters
 * in place, and scale the peak last because filtering changes the level. The table at the end
 * pairs cabinet and microphone settings, which the caller feeds to the cabinet routine entry by
 * entry. No state survives between calls.
 */
#include "kvnIrSynth.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Audio EQ Cookbook biquad in double.
struct Biquad
{
    // The defaults pass input through unchanged. There is no a0 because set() divides it out of
    // the others.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double run(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older sample must move first; assigning x1 before x2 would lose the previous input.
        // The same holds for y2 and y1.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    // Takes the numerator terms, then the denominator terms starting with a0, which must not be
    // zero. A frequency between 0 and half the rate with a positive q keeps it above zero in the
    // designs below.
    void set(double c0, double c1, double c2, double d0, double d1, double d2)
    {
        b0 = c0 / d0;
        b1 = c1 / d0;
        b2 = c2 / d0;
        a1 = d1 / d0;
        a2 = d2 / d0;
    }
    static Biquad lowPass(double rate, double f, double q)
    {
        Biquad b;
        const double w = 2 * kPi * f / rate, c = std::cos(w), al = std::sin(w) / (2 * q);
        b.set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al);
        return b;
    }
    static Biquad highPass(double rate, double f, double q)
    {
        Biquad b;
        const double w = 2 * kPi * f / rate, c = std::cos(w), al = std::sin(w) / (2 * q);
        b.set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al);
        return b;
    }
    // The gain at f is A squared, so -9 dB gives A of about 0.596 and a factor of about 0.355. At
    // 0 dB numerator and denominator match and the signal passes unchanged.
    static Biquad peak(double rate, double f, double q, double db)
    {
        Biquad b;
        const double A = std::pow(10.0, db / 40), w = 2 * kPi * f / rate, c = std::cos(w);
        const double al = std::sin(w) / (2 * q);
        b.set(1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A);
        return b;
    }
    static Biquad lowShelf(double rate, double f, double db)
    {
        Biquad b;
        const double A = std::pow(10.0, db / 40), w = 2 * kPi * f / rate, c = std::cos(w);
        // The square root of 2 is the cookbook's alpha term for a shelf slope of 1.
        const double al = std::sin(w) / 2 * std::sqrt(2.0), sa = 2 * std::sqrt(A) * al;
        b.set(A * ((A + 1) - (A - 1) * c + sa), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - sa),
              (A + 1) + (A - 1) * c + sa, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - sa);
        return b;
    }
};

// The filter is taken by value, so each pass starts with empty history; successive calls on one
// buffer put the filters in series.
void runChain(std::vector<double>& v, Biquad f)
{
    for (double& x : v)
        x = f.run(x);
}

void normalisePeak(std::vector<double>& v, double peak)
{
    double m = 0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    // An all-zero buffer stays as it is instead of being divided by zero.
    if (m > 0)
        for (double& x : v)
            x *= peak / m;
}

} // namespace

std::vector<float> kvnSynthCabinet(const KvnCabinetModel& cab, const KvnMicModel& mic, int rate, unsigned seed)
{
    const double fs = rate;
    const int n = static_cast<int>(0.06 * fs); // 60 ms holds every cabinet's decay
    std::vector<double> v(static_cast<std::size_t>(n), 0.0);
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);

    // Direct sound of each speaker: slightly different path lengths.
    const double soundSpeed = 34300.0; // cm/s
    const double lead = 0.0004 * fs;   // room for the arrivals before the main one
    for (int s = 0; s < cab.speakers; ++s) {
        // At 44100 Hz and 2 cm, the second speaker lags by 17 / 34300 * 44100 * 1.05, about 22.9
        // samples. Added to the lead of 17.64 it lands on sample 40 with gain 0.35; the third gets
        // 0.175.
        const double extra = s == 0 ? 0.0 : (8.0 + 9.0 * s) / soundSpeed * fs * (1.0 + mic.distanceCm / 40.0);
        const int at = static_cast<int>(lead + extra);
        if (at < n)
            v[static_cast<std::size_t>(at)] += s == 0 ? 1.0 : 0.35 / s;
    }
    // Back wall / floor reflection: later and stronger for open backs and far mics.
    const double reflectionMs = 0.7 + 0.04 * mic.distanceCm + 1.2 * cab.openBack;
    // A closed cabinet at 2 cm reflects after 0.78 ms, sample 52 at 44100 Hz. The reflection is
    // subtracted, so it arrives with inverted polarity.
    const int refl = static_cast<int>(lead + reflectionMs * 0.001 * fs);
    if (refl < n)
        v[static_cast<std::size_t>(refl)] -= 0.25 + 0.3 * cab.openBack;
    // Cabinet diffusion: a short, dense, decaying tail.
    const double tailMs = 6.0 + 4.0 * (1.0 - cab.openBack) + 0.05 * mic.distanceCm;
    for (int i = static_cast<int>(lead); i < n; ++i) {
        const double t = (i - lead) / fs * 1000.0;
        // tailMs is the time to fall to 1/e, not a 60 dB decay time.
        v[static_cast<std::size_t>(i)] += 0.12 * noise(gen) * std::exp(-t / tailMs);
    }

    // The speaker in its box.
    runChain(v, Biquad::highPass(fs, cab.resonanceHz, cab.resonanceQ));
    runChain(v, Biquad::highPass(fs, cab.resonanceHz * 0.6, 0.6)); // sealed-box slope below resonance
    runChain(v, Biquad::peak(fs, cab.boxModeHz, 1.4, cab.boxModeDb * (1.0 - 0.5 * cab.openBack)));
    runChain(v, Biquad::peak(fs, cab.breakupHz, 2.5, cab.breakupDb));
    runChain(v, Biquad::peak(fs, cab.breakupHz * 1.45, 3.5, cab.breakupDb * 0.6));
    runChain(v, Biquad::peak(fs, cab.dipHz, 4.0, -9.0));
    // The microphone.
    const double proximityDb = 7.0 / (1.0 + mic.distanceCm / 3.0);
    // The bass lift shrinks with distance: 4.2 dB at 2 cm, about 0.5 dB at 40 cm.
    runChain(v, Biquad::lowShelf(fs, 180.0, proximityDb));
    runChain(v, Biquad::peak(fs, 4200.0, 1.2, mic.presenceDb));
    // Cone roll-off, lower off axis and for dark microphones: 36 dB/octave.
    const double corner = cab.rollOffHz * (1.0 - 0.35 * mic.offAxis) * (1.0 - 0.3 * mic.darkness);
    // A 5200 Hz roll-off with offAxis 0.2 and darkness 1 gives 5200 * 0.93 * 0.7, about 3385 Hz.
    // The three corners are staggered upwards from there.
    runChain(v, Biquad::lowPass(fs, corner, 0.9));
    runChain(v, Biquad::lowPass(fs, corner * 1.1, 0.6));
    runChain(v, Biquad::lowPass(fs, corner * 1.25, 0.55));

    // Fade the last 10 ms so the file ends in silence.
    const int fade = static_cast<int>(0.01 * fs);
    // Runs backwards from the end: i = 0 zeroes the last sample, and the factor rises towards 1
    // further in.
    for (int i = 0; i < fade; ++i)
        v[static_cast<std::size_t>(n - 1 - i)] *= 0.5 - 0.5 * std::cos(kPi * i / fade);
    normalisePeak(v, 0.9);
    return std::vector<float>(v.begin(), v.end());
}

std::vector<float> kvnSynthSpringReverb(int rate, double seconds, unsigned seed)
{
    const double fs = rate;
    const int n = static_cast<int>(seconds * fs);
    std::vector<float> out(2 * static_cast<std::size_t>(n), 0.0f);
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double t60 = 0.55 * seconds; // decays by 60 dB well before the end

    for (int ch = 0; ch < 2; ++ch) {
        std::vector<double> v(static_cast<std::size_t>(n), 0.0);
        // Echo train of one spring: each round trip through the coil smears the
        // pulse further (dispersion, a chain of all-passes), so the echoes
        // become the familiar chirps.
        const double roundTrip = (ch == 0 ? 0.0331 : 0.0373) * fs;
        // One and a half round trips leave room for the smeared pulse to overlap the next echo;
        // whatever spreads beyond that is cut off.
        std::vector<double> pulse(static_cast<std::size_t>(roundTrip * 1.5), 0.0);
        pulse[0] = 1.0;
        const double apCoef = -0.62;
        for (int echo = 0; echo * roundTrip < n; ++echo) {
            const double start = echo * roundTrip + 0.004 * fs;
            // The exponent reaches -3 at t60, an amplitude of 0.001 or -60 dB. Odd echoes are
            // inverted and slightly weaker.
            const double gain = std::pow(10.0, -3.0 * (start / fs) / t60) * (echo % 2 == 0 ? 1.0 : -0.8);
            for (std::size_t i = 0; i < pulse.size(); ++i) {
                const std::size_t at = static_cast<std::size_t>(start) + i;
                if (at < v.size())
                    v[at] += gain * pulse[i];
            }
            // Runs after the echo is added, so the first echo is a clean click and echo k has
            // passed 12 * k stages. Each stage keeps the level of every frequency but delays lows
            // by about 4.3 samples and the highest by about 0.23, so highs arrive first.
            for (int stage = 0; stage < 12; ++stage) {
                double xPrev = 0, yPrev = 0;
                for (double& x : pulse) {
                    const double y = apCoef * x + xPrev - apCoef * yPrev;
                    xPrev = x;
                    yPrev = y;
                    x = y;
                }
            }
        }
        // Diffuse tail: the springs' mixing and the tank's own resonances.
        for (int i = 0; i < n; ++i) {
            const double t = i / fs;
            // The 10 ms ramp keeps the noise from starting at full level. The generator carries on
            // from the first channel into the second, so their tails differ.
            v[static_cast<std::size_t>(i)] += 0.08 * noise(gen) * std::pow(10.0, -3.0 * t / t60) *
                                              std::min(1.0, t / 0.01);
        }
        // A spring tank passes roughly 100 Hz to 4 kHz.
        runChain(v, Biquad::highPass(fs, 120.0, 0.7));
        runChain(v, Biquad::highPass(fs, 120.0, 0.7));
        runChain(v, Biquad::peak(fs, 2200.0, 1.5, 4.0));
        runChain(v, Biquad::lowPass(fs, 4000.0, 0.7));
        runChain(v, Biquad::lowPass(fs, 4500.0, 0.7));
        // Each channel is scaled on its own, so both peak at 0.5 whatever their levels were
        // before.
        normalisePeak(v, 0.5);
        for (int i = 0; i < n; ++i)
            out[2 * static_cast<std::size_t>(i) + ch] = static_cast<float>(v[static_cast<std::size_t>(i)]);
    }
    return out;
}

// The caller numbers seeds in list order, so inserting or moving an entry changes the noise of
// those after it. The models are filled by position, and swapping two numbers would still compile.
std::vector<KvnLibraryEntry> kvnLibraryEntries()
{
    //                       res Hz  Q    box Hz dB   open  brk Hz dB   dip Hz  roll Hz spk
    const KvnCabinetModel zephron{95, 1.6, 180, 3.0, 0.0, 2400, 5.0, 4300, 5200, 4};
    const KvnCabinetModel glowcrest{105, 1.3, 220, 2.0, 0.0, 2900, 4.0, 4900, 5600, 4};
    const KvnCabinetModel open212{85, 1.1, 160, 1.5, 0.8, 2200, 3.5, 3900, 5000, 2};
    const KvnCabinetModel vintage112{110, 1.8, 250, 2.5, 0.6, 2000, 6.0, 3600, 4600, 1};
    const KvnCabinetModel deflt{100, 1.4, 200, 2.5, 0.0, 2600, 4.5, 4500, 5400, 4};
    //                       cm    off  pres  dark
    const KvnMicModel dynClose{2.0, 0.0, 3.0, 0.0};
    const KvnMicModel dynEdge{4.0, 0.6, 3.0, 0.0};
    const KvnMicModel ribbon{8.0, 0.2, 0.0, 1.0};
    const KvnMicModel condenser{15.0, 0.1, 1.5, 0.0};
    const KvnMicModel condenserFar{40.0, 0.3, 1.5, 0.1};
    const KvnMicModel large{25.0, 0.0, 2.0, 0.3};
    const std::string t = "impulses/Tarvex Collection/";
    return {
        {"impulses/Default 4x12.ewav", deflt, dynClose},
        {t + "Zephron 4x12/dx20 (a).ewav", zephron, dynClose},
        {t + "Zephron 4x12/dx20 (b).ewav", zephron, dynEdge},
        {t + "Zephron 4x12/rx30 (a).ewav", zephron, ribbon},
        {t + "Zephron 4x12/cx40 (a).ewav", zephron, condenser},
        {t + "Glowcrest 4x12/dx10 (a).ewav", glowcrest, dynClose},
        {t + "Glowcrest 4x12/dx10 (b).ewav", glowcrest, dynEdge},
        {t + "Glowcrest 4x12/cx60 (b).ewav", glowcrest, condenserFar},
        {t + "Glowcrest 4x12/lx70 (a).ewav", glowcrest, large},
        {t + "Open 2x12/dx50 (a).ewav", open212, dynClose},
        {t + "Open 2x12/rx80 (b).ewav", open212, ribbon},
        {t + "Vintage 1x12/dx90 (a).ewav", vintage112, dynClose},
        {t + "Vintage 1x12/lx95 (b).ewav", vintage112, condenserFar},
    };
}
