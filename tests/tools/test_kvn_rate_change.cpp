// A running engine whose host changes the sample rate (unprepare, the new
// rate, prepare) sounds as a fresh engine at that rate, module type by
// module type and factory program by program, in both precisions.
#include "II_miscCoreAccess.h"
#include "MODULE_CORE_INFO.h"
#include "kvnEngineFixture.h"
#include "kvnPluckSynth.h"
#include "kvnRig.h"

#include <gtest/gtest.h>

#include <cmath>


using kvntest::FactoryEngine;

namespace {

constexpr int kBlock = 256;

// A rig is one module of a stock type, a factory program by its name, or
// the empty chain.
struct Rig
{
    std::string type;
    int program = -1;
    std::string name() const
    {
        if (program >= 0)
            return kvnFactoryProgramName(program) + " program";
        return type.empty() ? "empty chain" : type;
    }
};

void buildRig(II_miscNativeAccess& engine, const Rig& rig)
{
    if (rig.program >= 0) {
        kvnBuildFactoryProgram(engine, rig.program);
        return;
    }
    kvnClearChain(engine);
    if (!rig.type.empty())
        kvnAppendModule(engine, rig.type.c_str());
}

std::vector<float> render(FactoryEngine& fe, const std::vector<float>& in)
{
    std::vector<float> out(in.size() * 2);
    for (std::size_t done = 0; done + kBlock <= in.size(); done += kBlock) {
        float* ins[2] = {const_cast<float*>(in.data()) + done, const_cast<float*>(in.data()) + done};
        float* outs[2] = {out.data() + done, out.data() + in.size() + done};
        fe.wrapper.processReplacing32bit(ins, outs, kBlock);
    }
    return out;
}

std::vector<std::string> availableTypes()
{
    FactoryEngine fe(false, 44100.0f, 2);
    std::vector<std::string> names;
    for (const MODULE_CORE_INFO& e : *fe.engine().getAvailableCores())
        if (e.bAvailable)
            names.emplace_back(e.strName.utf8_str().data());
    return names;
}

struct Rates
{
    float from, to;
};

void expectEveryTypeAsFresh(bool quality)
{
    // Far down, by a single hertz (what carries over is the old state, not
    // the new rate), and up.
    const Rates rates[] = {{192000.0f, 8000.0f}, {96000.0f, 11025.0f}, {8001.0f, 8000.0f}, {8000.0f, 44100.0f}};
    std::vector<Rig> rigs(1); // the empty chain
    for (const std::string& type : availableTypes())
        rigs.push_back({type});
    for (int program = 0; program < kvnFactoryProgramCount; ++program)
        rigs.push_back({std::string(), program});
    for (const Rates& r : rates) {
        const std::vector<float> before = kvnRenderPlucks(kvnTestPhrase(), int(r.from), 1.0, 0.5);
        const std::vector<float> after = kvnRenderPlucks(kvnTestPhrase(), int(r.to), 1.0, 0.5);
        for (const Rig& rig : rigs) {
            SCOPED_TRACE(testing::Message() << rig.name() << ", " << r.from << " Hz -> " << r.to << " Hz");
            FactoryEngine changed(quality, r.from, 2);
            buildRig(changed.engine(), rig);
            render(changed, before);
            changed.wrapper.unprepareProcessing();
            changed.wrapper.setExternalSampleRate(r.to);
            changed.wrapper.prepareProcessing();

            FactoryEngine fresh(quality, r.to, 2);
            buildRig(fresh.engine(), rig);
            const std::vector<float> want = render(fresh, after);
            const std::vector<float> got = render(changed, after);
            // The same input through the same chain: the same samples.
            std::size_t differing = 0, first = 0;
            for (std::size_t i = 0; i < want.size(); ++i)
                if (got[i] != want[i] && differing++ == 0)
                    first = i;
            EXPECT_EQ(differing, 0u) << "first at sample " << first % after.size() << " of channel "
                                     << first / after.size() << ": " << got[first] << " instead of " << want[first];
        }
    }
}

std::vector<float> sine(float rate, double amplitude)
{
    std::vector<float> x(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979323846 * 220.0 * double(i) / rate));
    return x;
}

// The output limiter meets a loud second at the old rate; after the change a
// sine just below its threshold passes as in a fresh engine, not held down
// by a gain still recovering from the old rate's signal.
void expectTheLimiterAsFresh(bool quality)
{
    const Rates rates[] = {{48000.0f, 8000.0f}, {8001.0f, 8000.0f}, {8000.0f, 44100.0f}};
    for (const Rates& r : rates) {
        SCOPED_TRACE(testing::Message() << r.from << " Hz -> " << r.to << " Hz");
        FactoryEngine changed(quality, r.from, 2);
        kvnClearChain(changed.engine());
        changed.wrapper.enableLimiter(true);
        render(changed, sine(r.from, 4.0));
        changed.wrapper.unprepareProcessing();
        changed.wrapper.setExternalSampleRate(r.to);
        changed.wrapper.prepareProcessing();

        FactoryEngine fresh(quality, r.to, 2);
        kvnClearChain(fresh.engine());
        fresh.wrapper.enableLimiter(true);
        const std::vector<float> after = sine(r.to, 0.7);
        const std::vector<float> want = render(fresh, after);
        const std::vector<float> got = render(changed, after);
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            if (got[i] != want[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << "first at sample " << first % after.size() << ": " << got[first]
                                 << " instead of " << want[first];
    }
}

// A host that unprepares and prepares again at the same rate changes no
// rate: the modules keep the memories their re-preparation keeps, so the
// output goes on from the old signal and is not a fresh engine's.
void expectASameRatePrepareKeepsMemories(bool quality)
{
    constexpr float kRate = 8000.0f;
    const std::vector<float> before = kvnRenderPlucks(kvnTestPhrase(), int(kRate), 1.0, 0.5);
    const std::vector<float> after = kvnRenderPlucks(kvnTestPhrase(), int(kRate), 1.0, 0.5, 2);
    for (const char* type : {"fx_gr8", "reverb_2", "delay2", "compressor_simple", "power_01"}) {
        SCOPED_TRACE(type);
        FactoryEngine again(quality, kRate, 2);
        buildRig(again.engine(), {type});
        render(again, before);
        again.wrapper.unprepareProcessing();
        again.wrapper.setExternalSampleRate(kRate);
        again.wrapper.prepareProcessing();

        FactoryEngine fresh(quality, kRate, 2);
        buildRig(fresh.engine(), {type});
        const std::vector<float> want = render(fresh, after);
        const std::vector<float> got = render(again, after);
        EXPECT_NE(got, want);
    }
}

} // namespace

TEST(RateChange, EveryModuleTypeAndFactoryProgramInTheRealTimeEngine)
{
    expectEveryTypeAsFresh(false);
}

TEST(RateChange, EveryModuleTypeAndFactoryProgramInTheQualityEngine)
{
    expectEveryTypeAsFresh(true);
}

TEST(RateChange, TheOutputLimiterInBothEngines)
{
    expectTheLimiterAsFresh(false);
    expectTheLimiterAsFresh(true);
}

TEST(RateChange, ASameRatePrepareKeepsTheModulesMemories)
{
    expectASameRatePrepareKeepsMemories(false);
    expectASameRatePrepareKeepsMemories(true);
}
