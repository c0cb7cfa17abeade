// The built libKorvantiVST.so as a host drives its parameters: a host that
// reads a value and writes it back (restoring its stored values, an
// automation lane) or turns a switch over and back. Each case runs beside an
// untouched instance of the same program, block for block.
#include "kwxBuildPath.h"
#include "kwxVstLibraryTest.h"
#include "kwxVstTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace {

using Entry = kwxVstEntry;

constexpr int kBlock = 512;
constexpr int kRate = 48000;
constexpr int kSettleBlocks = 100; // about a second
constexpr int kMeasureBlocks = 40;
constexpr int kFactoryPrograms = 6;
// The on/off switches of the host list: "Clean", "Type A" ... "Type E".
constexpr int kSwitches[] = {16, 21, 22, 23, 24, 25};

class Player
{
public:
    explicit Player(Entry entry, int program) : effect(entry(&kwxVstTestHost::callback))
    {
        if (effect == nullptr)
            return;
        kwxVstDispatch(effect, kwxVstEffOpen);
        kwxVstDispatch(effect, kwxVstEffSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
        kwxVstDispatch(effect, kwxVstEffSetBlockSize, 0, kBlock);
        kwxVstDispatch(effect, kwxVstEffSetProgram, 0, program);
        kwxVstDispatch(effect, kwxVstEffMainsChanged, 0, 1);
        for (auto* b : {&inL, &inR, &outL, &outR})
            b->assign(kBlock, 0.0f);
    }
    ~Player()
    {
        if (effect != nullptr) {
            kwxVstDispatch(effect, kwxVstEffMainsChanged, 0, 0);
            kwxVstDispatch(effect, kwxVstEffClose);
        }
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int program() { return static_cast<int>(kwxVstDispatch(effect, kwxVstEffGetProgram)); }

    // One block of a 220 Hz tone; the block's energy.
    double play()
    {
        for (int i = 0; i < kBlock; ++i)
            inL[i] = inR[i] = 0.1f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * static_cast<double>(t + i) / kRate));
        t += kBlock;
        float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        effect->processReplacing(effect, in, out, kBlock);
        double e = 0.0;
        for (int i = 0; i < kBlock; ++i)
            e += static_cast<double>(outL[i]) * outL[i] + static_cast<double>(outR[i]) * outR[i];
        return e;
    }
    void play(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            play();
    }
    double levelDb()
    {
        double e = 0.0;
        for (int b = 0; b < kMeasureBlocks; ++b)
            e += play();
        return 10.0 * std::log10(e / (2.0 * kBlock * kMeasureBlocks) + 1e-30);
    }

    std::vector<float> read()
    {
        std::vector<float> v;
        for (int i = 0; i < effect->numParams; ++i)
            v.push_back(effect->getParameter(effect, i));
        return v;
    }
    void write(const std::vector<float>& v)
    {
        for (int i = 0; i < static_cast<int>(v.size()); ++i)
            effect->setParameter(effect, i, v[static_cast<std::size_t>(i)]);
    }

    kwxVstEffectRecord* effect;

private:
    std::vector<float> inL, inR, outL, outR;
    long long t = 0;
};

void expectSameReadings(const std::vector<float>& before, const std::vector<float>& after, const char* what,
                        int program)
{
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-5f) << what << ", program " << program << ", parameter " << i;
}

class VstHostValues : public kwxVstLibraryTest
{
protected:
    kwxVstTestHost host;
};

TEST_F(VstHostValues, WritingBackEveryValueReadChangesNeitherSoundNorReadings)
{
    for (int program = 0; program < kFactoryPrograms; ++program) {
        Player untouched(entry, program), host(entry, program);
        ASSERT_NE(host.effect, nullptr);
        ASSERT_EQ(host.program(), program);
        untouched.play(kSettleBlocks);
        host.play(kSettleBlocks);
        const std::vector<float> before = host.read();
        host.write(before);
        expectSameReadings(before, host.read(), "written back", program);
        untouched.play(kSettleBlocks);
        host.play(kSettleBlocks);
        EXPECT_NEAR(host.levelDb(), untouched.levelDb(), 0.1) << "program " << program;
        expectSameReadings(before, host.read(), "after playing", program);
    }
}

// A switch turned over and back returns where it was, the amplifier's
// channel selectors too: turning the selected channel off goes back to the
// channel selected before.
TEST_F(VstHostValues, ASwitchTurnedOverAndBackReturnsWhereItWas)
{
    for (int program = 0; program < kFactoryPrograms; ++program) {
        for (int s : kSwitches) {
            Player untouched(entry, program), host(entry, program);
            ASSERT_EQ(host.program(), program);
            untouched.play(kSettleBlocks);
            host.play(kSettleBlocks);
            const std::vector<float> before = host.read();
            const float was = before[static_cast<std::size_t>(s)];
            host.effect->setParameter(host.effect, s, was > 0.5f ? 0.0f : 1.0f);
            untouched.play();
            host.play();
            host.effect->setParameter(host.effect, s, was);
            untouched.play(kSettleBlocks);
            host.play(kSettleBlocks);
            expectSameReadings(before, host.read(), "switch turned over and back", program);
            EXPECT_NEAR(host.levelDb(), untouched.levelDb(), 0.1) << "program " << program << ", switch " << s;
        }
    }
}

} // namespace
