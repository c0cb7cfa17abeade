// What the product engines hand the host, measured on impulses and on the
// lead program: no subnormal sample after the modules wake from rest, and the
// Glowcrest's spring reverb arriving at the same time in both engines.
#include "II_miscCoreAccess.h"
#include "kvnEngineFixture.h"
#include "kvnRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kvntest::FactoryEngine;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr int kAmpReverb = 162, kCleanChannel = 4, kFirstGain = 106;

// Runs a mono signal through both inputs in blocks; returns the left output.
std::vector<float> render(FactoryEngine& fe, const std::vector<float>& in)
{
    std::vector<float> out(in.size()), right(kBlock), left(kBlock);
    for (std::size_t done = 0; done + kBlock <= in.size(); done += kBlock) {
        std::vector<float> a(in.begin() + static_cast<long>(done), in.begin() + static_cast<long>(done) + kBlock);
        std::vector<float> b = a;
        float* ins[2] = {a.data(), b.data()};
        float* outs[2] = {left.data(), right.data()};
        fe.wrapper.processReplacing32bit(ins, outs, kBlock);
        std::copy(left.begin(), left.end(), out.begin() + static_cast<long>(done));
    }
    return out;
}

// The fade-in and the output ramp after construction are long over.
constexpr int kSettled = 2 * kRate;

struct WetTiming
{
    double onsetMs = -1, peakMs = -1;
};

// The spring reverb's wet part after an impulse: the output with the reverb
// up less the output with it off, the same chain otherwise.
WetTiming glowcrestWetTiming(bool quality)
{
    const int length = kSettled + kRate / 2;
    // A small offset above the rest threshold keeps the amplifier awake, so
    // the impulse meets a settled circuit and not its start from rest.
    std::vector<float> impulse(static_cast<std::size_t>(length), 2e-4f);
    impulse[kSettled] = 0.02f;
    std::vector<float> outs[2];
    for (int reverbOn = 0; reverbOn < 2; ++reverbOn) {
        FactoryEngine fe(quality, static_cast<float>(kRate), 2);
        kvnClearChain(fe.engine());
        II_miscCoreAccess* amp = kvnAppendModule(fe.engine(), "amp_tarvexGlowcrest");
        if (amp == nullptr)
            return {};
        amp->paramToCore(kAmpReverb, reverbOn ? 50.0f : 0.0f);
        amp->paramToCore(kCleanChannel, true); // a nearly linear path: the wet part is what the on/off runs differ by
        amp->paramToCore(kFirstGain, 2.0f);
        outs[reverbOn] = render(fe, impulse);
    }
    std::vector<double> wet(static_cast<std::size_t>(length));
    double peak = 0;
    int peakAt = -1;
    for (int i = kSettled; i < length; ++i) {
        const double w = std::fabs(double(outs[1][std::size_t(i)]) - double(outs[0][std::size_t(i)]));
        wet[std::size_t(i)] = w;
        if (w > peak) {
            peak = w;
            peakAt = i;
        }
    }
    WetTiming t;
    if (peakAt < 0)
        return t;
    for (int i = kSettled; i < length; ++i)
        if (wet[std::size_t(i)] > peak * 0.1) { // -20 dB of the wet peak
            t.onsetMs = 1000.0 * (i - kSettled) / kRate;
            break;
        }
    t.peakMs = 1000.0 * (peakAt - kSettled) / kRate;
    return t;
}

} // namespace

// A mix-down in the quality engine sounds as the real-time engine did while
// the part was recorded: the reverb's onset and peak agree within 1 ms.
TEST(EngineTiming, GlowcrestSpringReverbArrivesAtTheSameTimeInBothEngines)
{
    const WetTiming realTime = glowcrestWetTiming(false);
    const WetTiming quality = glowcrestWetTiming(true);
    ASSERT_GT(realTime.peakMs, 0.0) << "no wet part in the real-time engine";
    ASSERT_GT(quality.peakMs, 0.0) << "no wet part in the quality engine";
    // The real-time engine keeps its timing: 5N/2 samples of the half-rate
    // convolver (26.7 ms at 48 kHz) and the impulse's own rise.
    EXPECT_GT(realTime.onsetMs, 26.0);
    EXPECT_LT(realTime.onsetMs, 32.0);
    EXPECT_NEAR(quality.onsetMs, realTime.onsetMs, 1.0) << "peaks at " << realTime.peakMs << " and " << quality.peakMs;
    EXPECT_NEAR(quality.peakMs, realTime.peakMs, 1.0) << "onsets at " << realTime.onsetMs << " and " << quality.onsetMs;
}

// The lead program, a signal, silence until its modules rest, then the
// signal again: no output sample is subnormal, in either engine.
TEST(EngineTiming, NoSubnormalSampleLeavesTheLeadProgramWhenItsModulesWake)
{
    for (bool quality : {false, true}) {
        SCOPED_TRACE(quality ? "quality engine" : "real-time engine");
        FactoryEngine fe(quality, static_cast<float>(kRate), 2);
        buildLeadRig(fe.engine());
        const int playing = kRate, resting = 12 * kRate;
        std::vector<float> in(static_cast<std::size_t>(kSettled + playing + resting + playing), 0.0f);
        auto tone = [&](int from) {
            for (int i = 0; i < playing; ++i)
                in[std::size_t(from + i)] = 0.3f * float(std::sin(2.0 * 3.14159265358979 * 196.0 * i / kRate)) *
                                            float(std::exp(-3.0 * i / kRate));
        };
        tone(kSettled);
        tone(kSettled + playing + resting);
        const std::vector<float> out = render(fe, in);
        int subnormal = 0, first = -1;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (std::fpclassify(out[i]) == FP_SUBNORMAL) {
                if (first < 0)
                    first = int(i);
                ++subnormal;
            }
        EXPECT_EQ(subnormal, 0) << "first at frame " << first << ": " << (first >= 0 ? out[std::size_t(first)] : 0.0f);
        // The second note did sound after the rest.
        float late = 0;
        for (int i = kSettled + playing + resting; i < int(out.size()); ++i)
            late = std::max(late, std::fabs(out[std::size_t(i)]));
        EXPECT_GT(late, 1e-3f);
    }
}
