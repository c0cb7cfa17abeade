// What the product engines hand the host: no subnormal sample after the
// modules of the lead program wake from rest.
#include "kvnEngineFixture.h"
#include "kvnRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kvntest::FactoryEngine;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 256;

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

} // namespace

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
