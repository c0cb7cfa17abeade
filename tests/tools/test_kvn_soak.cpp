// A minute of audio through the product engine while a second thread changes
// module parameters, host automation values, MIDI messages and programs at
// random (some values hostile: out of range, NaN, infinite): the output stays
// finite throughout.
#include "II_miscCoreAccess.h"
#include "kvnEngineFixture.h"
#include "kvnPluckSynth.h"
#include "kvnProgramIO.h"
#include "kvnRig.h"
#include "kwxBankFile.h"
#include "kwxBuildPath.h"
#include "kwxGuiThreadPost.h"
#include "kwxcGenericNative.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <chrono>
#include <thread>

using kvntest::FactoryEngine;

namespace {

#ifdef KWX_SANITIZER_BUILD
constexpr double kSoakSeconds = 8.0; // the sanitizers slow processing tenfold
#else
constexpr double kSoakSeconds = 60.0;
#endif
constexpr double kHostileSeconds = kSoakSeconds / 3.0;
constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr int kHostParameters = 33;
constexpr int kHighestParameterId = 300;

struct Range
{
    float lo = 0.0f, hi = 10.0f;
    int kind = 2; // 1 integer, 2 float, 4 boolean
};

// The parameter table's range and kind of an identifier.
Range rangeOf(II_miscNativeAccess& engine, int id)
{
    Range r;
    if (auto* e = dynamic_cast<kwxcGenericNative<float, 0>*>(&engine)) {
        if (const AUTO_PARAMETER_INFO* info = e->getParamKindTable().get(id)) {
            if (info->fMax > info->fMin) {
                r.lo = info->fMin;
                r.hi = info->fMax;
            }
            r.kind = info->iKind;
        }
    }
    return r;
}

float hostileOrPlain(std::mt19937& rng)
{
    std::uniform_real_distribution<float> knob(0.0f, 10.0f), wide(-1000.0f, 5000.0f);
    switch (rng() % 20) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -std::numeric_limits<float>::infinity();
    case 3: return 1e-40f; // denormal
    case 4:
    case 5:
    case 6: return wide(rng);
    default: return knob(rng);
    }
}

// The second thread: one random change after another until told to stop.
void changeAtRandom(II_miscNativeAccess& engine, const std::vector<std::vector<char>>& programs, bool hostile,
                    const std::atomic<bool>& stop, std::atomic<long>& changes)
{
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    while (!stop.load()) {
        const unsigned action = rng() % 100;
        if (action < 45) {
            const int count = engine.getCurrentModuleNumber();
            if (II_miscCoreAccess* m = count > 0 ? kvnModuleAt(engine, static_cast<int>(rng() % count)) : nullptr) {
                const int id = static_cast<int>(rng() % kHighestParameterId);
                const Range range = rangeOf(engine, id);
                if (hostile) {
                    if (rng() % 8 == 0)
                        m->paramToCore(id, rng() % 2 == 0);
                    else if (rng() % 8 == 0)
                        m->paramToCore(id, static_cast<int>(rng() % 12));
                    else
                        m->paramToCore(id, hostileOrPlain(rng));
                } else if (range.kind == 4) {
                    m->paramToCore(id, rng() % 2 == 0);
                } else if (range.kind == 1) {
                    m->paramToCore(id, static_cast<int>(range.lo + (rng() % static_cast<unsigned>(range.hi - range.lo + 1))));
                } else if (range.kind == 2) {
                    m->paramToCore(id, range.lo + unit(rng) * (range.hi - range.lo));
                }
            }
        } else if (action < 70) {
            const int index = static_cast<int>(rng() % kHostParameters);
            if (rng() % 2 == 0)
                engine.setPluginAutomationFloat_0_1(index, hostile ? hostileOrPlain(rng) : unit(rng));
            else if (hostile)
                engine.setPluginAutomationFloat(index, hostileOrPlain(rng));
            else
                engine.setPluginAutomationFloat_0_1(index, unit(rng));
        } else if (action < 95) {
            const auto status = static_cast<unsigned char>(0x80 + rng() % 0x70);
            engine.processMidiMessage(status, static_cast<unsigned char>(rng() % 128),
                                      static_cast<unsigned char>(rng() % 128));
        } else if (!programs.empty()) {
            std::string message;
            kvnApplyProgram(engine, programs[rng() % programs.size()], message);
        }
        changes.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(100)); // the soak's pace of changes
    }
}

// Runs the soak; answers the output's peak, counts non-finite samples.
float soak(bool hostile, double seconds, long& nonFinite, long& changeCount)
{
    FactoryEngine fe(false, static_cast<float>(kRate), 2);
    EXPECT_TRUE(fe.valid());
    if (!fe.valid())
        return 0.0f;
    II_miscNativeAccess& engine = fe.engine();
    buildLeadRig(engine);

    std::vector<std::vector<char>> programs;
    BANK_FILE_HEADER header;
    kwxProgramList stored;
    EXPECT_TRUE(kwxBankFile::load(wxString(KVN_TEST_DATA_DIR) + "/banks/0.bank", &header, &stored));
    for (const GENERIC_NATIVE_PROGRAM& p : stored)
        programs.push_back(p.data);

    // Four seconds of guitar, looped; the right channel a little later.
    const std::vector<float> dry = kvnRenderPlucks(kvnTestPhrase(), kRate, 4.0, 0.5);
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    std::atomic<bool> stop{false};
    std::atomic<long> changes{0};
    std::thread changer(changeAtRandom, std::ref(engine), std::cref(programs), hostile, std::cref(stop),
                        std::ref(changes));

    const long total = static_cast<long>(seconds * kRate);
    const auto start = std::chrono::steady_clock::now();
    nonFinite = 0;
    float peak = 0.0f;
    for (long done = 0; done < total; done += kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            inL[static_cast<std::size_t>(i)] = dry[static_cast<std::size_t>((done + i) % static_cast<long>(dry.size()))];
            inR[static_cast<std::size_t>(i)] =
                dry[static_cast<std::size_t>((done + i + 4800) % static_cast<long>(dry.size()))];
        }
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        fe.wrapper.processReplacing32bit(ins, outs, kBlock);
        // Blocks come at the pace of a host's audio thread, which idles
        // between them: a block given up to a program load takes no time, so
        // an unpaced loop would end before the changes had come throughout.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(static_cast<double>(done + kBlock) /
                                                                                kRate)));
        for (int i = 0; i < kBlock; ++i) {
            const float l = outL[static_cast<std::size_t>(i)], r = outR[static_cast<std::size_t>(i)];
            if (!std::isfinite(l) || !std::isfinite(r))
                ++nonFinite;
            else
                peak = std::max({peak, std::fabs(l), std::fabs(r)});
        }
    }
    stop.store(true);
    changer.join();
    kwxRunPostedGuiWork(); // program changes from MIDI waited for the GUI thread
    changeCount = changes.load();
    return peak;
}

} // namespace

// Values within each parameter's range: the output stays finite and within
// what the chain can reasonably produce.
TEST(Soak, RandomChangesWhileProcessingKeepTheOutputFinite)
{
    long nonFinite = 0, changes = 0;
    const float peak = soak(false, kSoakSeconds, nonFinite, changes);
    EXPECT_EQ(nonFinite, 0);
    EXPECT_LT(peak, 100.0f); // +40 dBFS
    EXPECT_GT(changes, static_cast<long>(kSoakSeconds * 20)); // changes came throughout
}

// Hostile values as well (out of range, NaN, infinite, denormal): at least
// nothing becomes non-finite. (Some modules still answer out-of-range values
// with runaway levels, so no bound on the peak here.)
TEST(Soak, HostileValuesWhileProcessingKeepTheOutputFinite)
{
    long nonFinite = 0, changes = 0;
    soak(true, kHostileSeconds, nonFinite, changes);
    EXPECT_EQ(nonFinite, 0);
    EXPECT_GT(changes, static_cast<long>(kHostileSeconds * 20));
}
