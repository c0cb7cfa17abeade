// The same input through the same chain in two engines gives the same output,
// module type by module type, in both precisions.
#include "II_miscCoreAccess.h"
#include "MODULE_CORE_INFO.h"
#include "kvnEngineFixture.h"
#include "kvnPluckSynth.h"
#include "kvnRig.h"

#include <gtest/gtest.h>

using kvntest::FactoryEngine;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 256;

// Builds a fresh engine for each call, so no state carries over from one render to the next. An
// empty type stands for the lead rig; for a name, the chain is cleared first so that other modules
// don't colour the result.
std::vector<float> renderOne(bool quality, const std::string& type, const std::vector<float>& in)
{
    FactoryEngine fe(quality, static_cast<float>(kRate), 2);
    if (type.empty())
        buildLeadRig(fe.engine());
    else {
        kvnClearChain(fe.engine());
        kvnAppendModule(fe.engine(), type.c_str());
    }
    // Left fills the first half and right the second. Only whole blocks are processed: 1000 input
    // samples give 768 rendered ones per half, and the other 232 stay zero.
    std::vector<float> out(in.size() * 2);
    std::vector<float> l(kBlock), r(kBlock);
    for (std::size_t done = 0; done + kBlock <= in.size(); done += kBlock) {
        float* ins[2] = {const_cast<float*>(in.data()) + done, const_cast<float*>(in.data()) + done};
        float* outs[2] = {out.data() + done, out.data() + in.size() + done};
        fe.wrapper.processReplacing32bit(ins, outs, kBlock);
    }
    return out;
}

// The list is read from a real-time engine and serves the quality run as well.
std::vector<std::string> availableTypes()
{
    FactoryEngine fe(false, static_cast<float>(kRate), 2);
    std::vector<std::string> names;
    for (const MODULE_CORE_INFO& e : *fe.engine().getAvailableCores())
        if (e.bAvailable)
            names.emplace_back(e.strName.utf8_str().data());
    return names;
}

void expectEveryTypeRepeats(bool quality)
{
    const std::vector<float> in = kvnRenderPlucks(kvnTestPhrase(), kRate, 0.5, 0.5);
    std::vector<std::string> types = availableTypes();
    types.push_back(std::string()); // the lead rig
    for (const std::string& type : types) {
        // The second engine lives at other addresses than the first.
        const std::vector<float> a = renderOne(quality, type, in);
        std::vector<char> spacer(4096 + 8 * types.size());
        const std::vector<float> b = renderOne(quality, type, in);
        // Compares sample by sample with no tolerance. A NaN is unequal to itself, so it fails
        // here too.
        EXPECT_TRUE(a == b) << (type.empty() ? "lead rig" : type);
    }
}

} // namespace

TEST(Determinism, EveryModuleTypeInTheRealTimeEngine)
{
    expectEveryTypeRepeats(false);
}

TEST(Determinism, EveryModuleTypeInTheQualityEngine)
{
    expectEveryTypeRepeats(true);
}
