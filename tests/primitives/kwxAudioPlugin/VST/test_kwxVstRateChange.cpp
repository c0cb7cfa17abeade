// A host that changes the sample rate of a running effect (suspend, the new
// rate, resume) hears what a fresh instance at that rate gives, from the
// first block after the change on.
#include "kwxBuildPath.h"
#include "kwxVstLibraryTest.h"
#include "kwxVstTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace {

using Entry = kwxVstEntry;

constexpr int kBlock = 512;
constexpr double kPi = 3.14159265358979323846;

class VstRateChange : public kwxVstLibraryTest
{
protected:
    // Opened and running at the rate, as a host starts an effect.
    kwxVstEffectRecord* start(float rate)
    {
        kwxVstEffectRecord* e = entry(&kwxVstTestHost::callback);
        if (e == nullptr)
            return nullptr;
        kwxVstDispatch(e, kwxVstEffOpen);
        kwxVstDispatch(e, kwxVstEffSetSampleRate, 0, 0, nullptr, rate);
        kwxVstDispatch(e, kwxVstEffSetBlockSize, 0, kBlock);
        kwxVstDispatch(e, kwxVstEffMainsChanged, 0, 1);
        return e;
    }
    static void stop(kwxVstEffectRecord* e)
    {
        kwxVstDispatch(e, kwxVstEffMainsChanged, 0, 0);
        kwxVstDispatch(e, kwxVstEffClose);
    }

    // Level in dB (re full scale) of each block of a 220 Hz sine at -12 dBFS;
    // the sine starts at phase 0 with the first block.
    static std::vector<double> blockLevels(kwxVstEffectRecord* e, float rate, int blocks)
    {
        std::vector<double> levels;
        std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
        float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        long n = 0;
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < kBlock; ++i, ++n)
                inL[i] = inR[i] = static_cast<float>(0.25 * std::sin(2.0 * kPi * 220.0 * double(n) / rate));
            e->processReplacing(e, in, out, kBlock);
            double sum = 0.0;
            for (int i = 0; i < kBlock; ++i)
                sum += double(outL[i]) * outL[i] + double(outR[i]) * outR[i];
            const double rms = std::sqrt(sum / (2.0 * kBlock));
            levels.push_back(rms > 0.0 ? 20.0 * std::log10(rms) : -400.0);
        }
        return levels;
    }

};

// The rate cases: down by large and small steps, and up; every factory
// program, from the empty rack to rigs with modulation, gates and tails.
TEST_F(VstRateChange, SoundsAsAFreshInstanceWithinOneBlock)
{
    struct Rates
    {
        float from, to;
    };
    const Rates rates[] = {{192000.0f, 8000.0f}, {48000.0f, 8000.0f}, {96000.0f, 11025.0f}, {44100.0f, 32000.0f},
                           {8000.0f, 96000.0f}};
    const int programs[] = {0, 1, 2, 3, 4, 5};
    constexpr double kToleranceDb = 0.1;
    kwxVstTestHost host;
    for (const int program : programs)
        for (const Rates& c : rates) {
            SCOPED_TRACE(testing::Message() << "program " << program << ", " << c.from << " Hz -> " << c.to
                                            << " Hz");
            // A second of the sine at the rate the host changes from.
            kwxVstEffectRecord* changed = start(c.from);
            ASSERT_NE(changed, nullptr);
            kwxVstDispatch(changed, kwxVstEffSetProgram, 0, program);
            blockLevels(changed, c.from, int(c.from / kBlock));
            kwxVstDispatch(changed, kwxVstEffMainsChanged, 0, 0);
            kwxVstDispatch(changed, kwxVstEffSetSampleRate, 0, 0, nullptr, c.to);
            kwxVstDispatch(changed, kwxVstEffMainsChanged, 0, 1);

            kwxVstEffectRecord* fresh = start(c.to);
            ASSERT_NE(fresh, nullptr);
            kwxVstDispatch(fresh, kwxVstEffSetProgram, 0, program);
            const int blocks = int(c.to / kBlock);
            const std::vector<double> want = blockLevels(fresh, c.to, blocks);
            const std::vector<double> got = blockLevels(changed, c.to, blocks);
            ASSERT_GT(want.back(), -60.0) << "a fresh instance gives no sound";
            double gotPower = 0.0, wantPower = 0.0;
            for (int b = 0; b < blocks; ++b) {
                // From the first block on; while a rig ramps in, blocks
                // where neither sounds yet carry no level worth comparing.
                if (want[b] > -60.0 || got[b] > -60.0)
                    EXPECT_NEAR(got[b], want[b], kToleranceDb) << "block " << b << " of " << blocks;
                gotPower += std::pow(10.0, got[b] / 10.0);
                wantPower += std::pow(10.0, want[b] / 10.0);
            }
            EXPECT_NEAR(10.0 * std::log10(gotPower), 10.0 * std::log10(wantPower), kToleranceDb);
            stop(fresh);
            stop(changed);
        }
}

} // namespace
