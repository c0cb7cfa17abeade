#include "kvnPluckSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBurstPeriods = 1.0;  // excitation fills one period of the loop
constexpr double kPluckPosition = 0.18; // fraction of the string length from the bridge

// A small deterministic generator (64-bit LCG); the standard engines differ
// between libraries, this one does not.
class Lcg
{
public:
    explicit Lcg(std::uint64_t seed) : state(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    double uniform() // -1 .. 1
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

private:
    std::uint64_t state;
};

// One string, rendered into out from its start sample on.
void renderString(const KvnPluck& n, int rate, std::vector<double>& out, unsigned seed)
{
    if (n.frequency <= 0.0 || n.frequency >= rate / 4.0)
        return;
    const long long start = static_cast<long long>(std::llround(n.startSeconds * rate));
    if (start < 0 || start >= static_cast<long long>(out.size()))
        return;
    // Loop delay = period; the averaging filter takes half a sample of it.
    const double loop = rate / n.frequency - 0.5;
    int whole = static_cast<int>(std::floor(loop - 0.1));
    double frac = loop - whole; // 0.1 .. 1.1 keeps the all-pass well behaved
    if (whole < 2) {
        whole = 2;
        frac = 0.5;
    }
    const double apCoef = (1.0 - frac) / (1.0 + frac);
    const double periods = n.frequency * std::max(n.decaySeconds, 0.05);
    const double loss = std::pow(10.0, -3.0 / periods); // -60 dB after decaySeconds

    std::vector<double> line(static_cast<std::size_t>(whole), 0.0);
    // Excitation: noise with the comb of the pluck position, lightly smoothed.
    Lcg rng(static_cast<std::uint64_t>(seed) * 1000003ULL + static_cast<std::uint64_t>(n.frequency * 1000.0));
    const int burst = std::max(2, static_cast<int>(whole * kBurstPeriods));
    std::vector<double> noise(static_cast<std::size_t>(burst));
    double smooth = 0.0;
    for (double& v : noise) {
        smooth = 0.6 * smooth + 0.4 * rng.uniform();
        v = smooth;
    }
    const int combLag = std::max(1, static_cast<int>(burst * kPluckPosition));
    for (int i = 0; i < whole && i < burst; ++i) {
        const double earlier = i >= combLag ? noise[static_cast<std::size_t>(i - combLag)] : 0.0;
        line[static_cast<std::size_t>(i)] = n.amplitude * (noise[static_cast<std::size_t>(i)] - earlier);
    }

    int pos = 0;
    double prevOut = 0.0; // last sample out of the line (averaging filter)
    double apIn = 0.0, apOut = 0.0;
    const long long total = static_cast<long long>(out.size());
    const long long length = std::min(total - start, static_cast<long long>((n.decaySeconds * 1.5 + 0.1) * rate));
    for (long long i = 0; i < length; ++i) {
        const double y = line[static_cast<std::size_t>(pos)];
        out[static_cast<std::size_t>(start + i)] += y;
        const double averaged = loss * 0.5 * (y + prevOut);
        prevOut = y;
        // First-order all-pass: the fractional part of the period.
        const double ap = apCoef * averaged + apIn - apCoef * apOut;
        apIn = averaged;
        apOut = ap;
        line[static_cast<std::size_t>(pos)] = ap;
        if (++pos == whole)
            pos = 0;
    }
}

// A guitar body as a handful of resonant band-passes beside the direct sound.
void applyBody(std::vector<double>& x, int rate)
{
    struct Mode
    {
        double hz, q, gain;
    };
    const Mode modes[] = {{98.0, 12.0, 0.9}, {196.0, 10.0, 0.6}, {385.0, 8.0, 0.35}, {2600.0, 2.0, 0.12}};
    std::vector<double> y(x.size(), 0.0);
    for (const Mode& m : modes) {
        // RBJ band-pass, constant 0 dB peak gain.
        const double w = 2.0 * kPi * m.hz / rate;
        const double alpha = std::sin(w) / (2.0 * m.q);
        const double a0 = 1.0 + alpha;
        const double b0 = alpha / a0, b2 = -alpha / a0;
        const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double v = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x[i];
            y2 = y1;
            y1 = v;
            y[i] += m.gain * v;
        }
    }
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.7 * x[i] + y[i];
}

} // namespace

double kvnNoteFrequency(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

std::vector<KvnPluck> kvnTestPhrase()
{
    std::vector<KvnPluck> notes;
    auto note = [&](double t, int midi, double amp, double decay) {
        notes.push_back(KvnPluck{t, kvnNoteFrequency(midi), amp, decay});
    };
    auto strum = [&](double t, std::initializer_list<int> chord, double amp) {
        double offset = 0.0;
        for (int midi : chord) {
            note(t + offset, midi, amp, 2.5);
            offset += 0.018; // a downstroke takes about 0.1 s across six strings
        }
    };
    // Open strings, low to high: E2 A2 D3 G3 B3 E4.
    const int open[] = {40, 45, 50, 55, 59, 64};
    for (int i = 0; i < 6; ++i)
        note(0.25 * i, open[i], 0.6, 2.0);
    strum(1.8, {40, 47, 52, 56, 59, 64}, 0.45); // E major
    strum(3.0, {45, 52, 57, 61, 64}, 0.45);     // A major
    strum(4.2, {43, 47, 50, 55, 59, 67}, 0.45); // G major
    strum(5.4, {40, 47, 52, 55, 59, 64}, 0.45); // E minor
    // A short lead line in E minor pentatonic.
    const int line[] = {64, 67, 69, 71, 74, 71, 69, 67, 64, 62, 64};
    for (int i = 0; i < 11; ++i)
        note(6.8 + 0.22 * i, line[i], 0.55, 1.2);
    note(9.3, 64, 0.6, 3.0); // the last note rings out
    return notes;
}

std::vector<float> kvnRenderPlucks(const std::vector<KvnPluck>& notes, int sampleRate, double seconds, double peak,
                                   unsigned seed)
{
    const std::size_t frames = seconds > 0.0 ? static_cast<std::size_t>(std::llround(seconds * sampleRate)) : 0;
    std::vector<double> mix(frames, 0.0);
    unsigned s = seed;
    for (const KvnPluck& n : notes)
        renderString(n, sampleRate, mix, s++);
    applyBody(mix, sampleRate);
    double top = 0.0;
    for (double v : mix)
        top = std::max(top, std::fabs(v));
    const double scale = (peak > 0.0 && top > 0.0) ? peak / top : 1.0;
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(mix[i] * scale);
    return out;
}
