// The two engines must sound alike: the same module in the real-time engine
// (float, host rate) and in the quality engine (double, four times the host
// rate) gives the same level for the same tone, each fed at its own rate.
//
// A 0.1 sine stays out of clipping, so the fundamental is a linear measure of
// each chain's gain. At one common rate the engines differ only in precision
// and agree to 0.01 dB (0.02 allowed). Between 44.1 and 176.4 kHz the
// discretised tube stages and filters differ slightly (measured: at most
// 0.2 dB for the preamp and the power amp, 0.85 dB for the amplifier's clean
// channel, 0.4 dB between full-scale peaks). The faults this guards against
// are far larger: a factor of 2 or 4 is 6 or 12 dB, and a coefficient computed
// for the other rate moves a corner two octaves, which the three tones (110,
// 440 and 1760 Hz) show as several dB. Hence 1.5 dB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "glowcrestTestSupport.h"

using namespace glowtest;

namespace {

constexpr double kSameRateDb = 0.02;
constexpr double kEngineDb = 1.5;
constexpr double kAmplitude = 0.1;
constexpr float kHostRate = 44100.0f;

double db(double a, double b)
{
    return 20.0 * std::log10(a / b);
}

// A module of one engine on a fake host of the given rate; channel -1 keeps the
// factory channel, 0 selects clean and 1 lead where the module has channels.
template <template <typename, int> class M, typename T, int Q>
struct Probe
{
    kwxFakeModuleEngine engine;
    std::unique_ptr<M<T, Q>> module;

    Probe(float hostRate, int channel, float output) : engine(hostRate, Q == 1)
    {
        module.reset(new M<T, Q>(&engine));
        module->postCtor();
        module->paramToCore(162, 0.0f); // reverb off: a dry, deterministic path
        module->setCurrentProcessingChannels(2);
        module->prepare();
        if (channel >= 0 && module->accepts(4))
            module->paramToCore(4, channel == 0);
        module->paramToCore(248, output);
    }
    double rate() { return double(engine.getInternalSampleRate()); }

    void run(std::vector<T>& l, std::vector<T>& r)
    {
        const int n = int(l.size());
        for (int pos = 0; pos < n; pos += kBlock) {
            const int frames = std::min(kBlock, n - pos);
            T* ch[2] = {l.data() + pos, r.data() + pos};
            if constexpr (Q == 0)
                module->processSamples32bit(ch, frames, 2);
            else
                module->processSamples64bit(ch, frames, 2);
        }
    }

    // Fundamental of a moderate sine over the second half of half a second.
    double fundamental(double freq)
    {
        const int n = int(rate() * 0.5);
        std::vector<T> l = sine<T>(freq, rate(), kAmplitude, n), r = l;
        run(l, r);
        return toneAmplitude(l, n / 2, freq, rate());
    }

    // Peak of a full-scale stereo sine (440 and 330 Hz at this engine's rate),
    // start-up included.
    double fullScalePeak()
    {
        const int n = int(rate() * 0.37);
        std::vector<T> l = sine<T>(440.0, rate(), 1.0, n), r = sine<T>(330.0, rate(), 1.0, n);
        run(l, r);
        double peak = 0;
        for (int i = 0; i < n; ++i)
            peak = std::max({peak, std::fabs(double(l[std::size_t(i)])), std::fabs(double(r[std::size_t(i)]))});
        return peak;
    }
};

template <template <typename, int> class M>
struct Case
{
    template <typename T, int Q>
    using Mod = M<T, Q>;
};

template <typename C>
class GlowcrestEngines : public ::testing::Test
{
protected:
    void SetUp() override { useSharedDir(); }
};

using Modules = ::testing::Types<Case<pre_tarvexGlowcrest>, Case<amp_tarvexGlowcrest>, Case<power_tarvexGlowcrest>>;
TYPED_TEST_SUITE(GlowcrestEngines, Modules);

} // namespace

TYPED_TEST(GlowcrestEngines, FundamentalIsTheSameInBothEngines)
{
    for (int channel : {0, 1}) {
        if (channel == 1 && !Probe<TypeParam::template Mod, float, 0>(kHostRate, 0, 0.0f).module->accepts(4))
            continue; // one path only
        for (double freq : {110.0, 440.0, 1760.0}) {
            Probe<TypeParam::template Mod, float, 0> realTime(kHostRate, channel, 0.0f);
            Probe<TypeParam::template Mod, double, 1> quality(kHostRate, channel, 0.0f);
            ASSERT_DOUBLE_EQ(quality.rate(), 4.0 * realTime.rate());
            const double a = realTime.fundamental(freq);
            const double b = quality.fundamental(freq);
            ASSERT_GT(a, 1e-4) << "channel " << channel << " " << freq << " Hz";
            EXPECT_NEAR(db(b, a), 0.0, kEngineDb) << "channel " << channel << " " << freq << " Hz: " << a << " " << b;
        }
    }
}

TYPED_TEST(GlowcrestEngines, PrecisionAloneChangesNothingAtOneRate)
{
    for (int channel : {0, 1}) {
        Probe<TypeParam::template Mod, float, 0> realTime(kHostRate, channel, 0.0f);
        Probe<TypeParam::template Mod, double, 1> quality(kHostRate / 4.0f, channel, 0.0f);
        ASSERT_DOUBLE_EQ(quality.rate(), realTime.rate());
        const double a = realTime.fundamental(440.0);
        const double b = quality.fundamental(440.0);
        EXPECT_NEAR(db(b, a), 0.0, kSameRateDb) << "channel " << channel << ": " << a << " " << b;
    }
}

// At the top of the output control (+32) a full-scale sine, fed at each
// engine's own rate, peaks alike in both engines.
TYPED_TEST(GlowcrestEngines, FullScalePeakAtTopOutputIsTheSameInBothEngines)
{
    Probe<TypeParam::template Mod, float, 0> realTime(kHostRate, -1, 32.0f);
    Probe<TypeParam::template Mod, double, 1> quality(kHostRate, -1, 32.0f);
    const double a = realTime.fullScalePeak();
    const double b = quality.fullScalePeak();
    ASSERT_TRUE(std::isfinite(a) && std::isfinite(b));
    EXPECT_NEAR(db(b, a), 0.0, kEngineDb) << a << " " << b;
}
