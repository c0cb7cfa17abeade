// A running engine whose host changes the sample rate (unprepare, the new
// rate, prepare) sounds as a fresh engine at that rate, module type by
// module type, in both precisions.
#include "II_miscCoreAccess.h"
#include "MODULE_CORE_INFO.h"
#include "kvnEngineFixture.h"
#include "kvnPluckSynth.h"
#include "kvnRig.h"

#include <gtest/gtest.h>


using kvntest::FactoryEngine;

namespace {

constexpr int kBlock = 256;

void buildRig(II_miscNativeAccess& engine, const std::string& type)
{
    kvnClearChain(engine);
    if (!type.empty())
        kvnAppendModule(engine, type.c_str());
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
    std::vector<std::string> types = availableTypes();
    types.insert(types.begin(), std::string()); // the empty chain
    for (const Rates& r : rates) {
        const std::vector<float> before = kvnRenderPlucks(kvnTestPhrase(), int(r.from), 1.0, 0.5);
        const std::vector<float> after = kvnRenderPlucks(kvnTestPhrase(), int(r.to), 1.0, 0.5);
        for (const std::string& type : types) {
            SCOPED_TRACE(testing::Message() << (type.empty() ? "empty chain" : type) << ", " << r.from << " Hz -> "
                                            << r.to << " Hz");
            FactoryEngine changed(quality, r.from, 2);
            buildRig(changed.engine(), type);
            render(changed, before);
            changed.wrapper.unprepareProcessing();
            changed.wrapper.setExternalSampleRate(r.to);
            changed.wrapper.prepareProcessing();

            FactoryEngine fresh(quality, r.to, 2);
            buildRig(fresh.engine(), type);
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

} // namespace

TEST(RateChange, EveryModuleTypeInTheRealTimeEngine)
{
    expectEveryTypeAsFresh(false);
}

TEST(RateChange, EveryModuleTypeInTheQualityEngine)
{
    expectEveryTypeAsFresh(true);
}
