// Chain editing, splitter groups, the automation map's renumbering, the stock
// lookups, and preparation with sample-rate changes.
#include "kwxTestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using kwxtest::RecordingModule;
using kwxtest::TestEngine;

namespace {

using Engine = TestEngine<float, 0>;

// Builds [X, a, P, b, Q, M, Y].
void buildSplitChain(Engine& e)
{
    for (int t : {kwxtest::kX, kwxtest::kP, kwxtest::kQ, kwxtest::kY})
        e.insertModuleLast(t);
    e.insertModuleBefore(e.module(3), kwxtest::kM); // [X P Q a b M Y]
    ASSERT_EQ(e.names(), "XPQabMY");
    ASSERT_TRUE(e.moveModule(3, 1)); // [X a P Q b M Y]
    ASSERT_TRUE(e.moveModule(4, 3)); // [X a P b Q M Y]
    ASSERT_EQ(e.names(), "XaPbQMY");
}

} // namespace

TEST(EngineChain, InsertAppendMoveBasics)
{
    auto e = std::make_unique<Engine>();
    for (int t : {kwxtest::kX, kwxtest::kP, kwxtest::kQ})
        e->insertModuleLast(t);
    EXPECT_EQ(e->names(), "XPQ");
    EXPECT_TRUE(e->moveModule(0, 2));
    EXPECT_EQ(e->names(), "PQX");
    EXPECT_TRUE(e->moveModule(2, 0));
    EXPECT_EQ(e->names(), "XPQ");
    EXPECT_TRUE(e->moveModule(2, 2));
    EXPECT_FALSE(e->moveModule(-1, 0));
    EXPECT_FALSE(e->moveModule(0, 7));
    e->insertModuleAfter(e->module(2), kwxtest::kY);
    e->insertModuleBefore(e->module(0), kwxtest::kT);
    EXPECT_EQ(e->names(), "TXPQY");
    // Every inserted module is prepared at once.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(e->module(i)->isPrepared());
    EXPECT_EQ(e->indexOfModuleCore(nullptr), -2);
    auto other = std::make_unique<Engine>();
    other->insertModuleLast(kwxtest::kX);
    EXPECT_EQ(e->indexOfModuleCore(other->module(0)), -1);
    e->deleteModule(other->module(0)); // not in this chain: nothing happens
    EXPECT_EQ(e->getCurrentModuleNumber(), 5);
}

TEST(EngineChain, SplitterGroupsComeAndGoWhole)
{
    struct Case
    {
        int position; // module to delete or replace in [X a P b Q M Y]
        bool replace;
        const char* expect;
    };
    const Case cases[] = {
        {3, false, "XPQY"},  {1, false, "XPQY"},  {5, false, "XPQY"},
        {5, true, "XPQTY"}, {3, true, "XPTQY"}, {1, true, "XTPQY"},
    };
    for (const Case& c : cases) {
        auto e = std::make_unique<Engine>();
        buildSplitChain(*e);
        II_miscCoreAccess* target = e->getModuleChain()[static_cast<std::size_t>(c.position)];
        if (c.replace)
            e->replaceModule(target, kwxtest::kT);
        else
            e->deleteModule(target);
        EXPECT_EQ(e->names(), c.expect) << c.position << (c.replace ? " replaced" : " deleted");
    }
}

TEST(EngineChain, InsertingAMergeBringsBothSplitters)
{
    auto e = std::make_unique<Engine>();
    e->insertModuleLast(kwxtest::kX);
    e->insertModuleLast(kwxtest::kY);
    e->insertModuleAfter(e->module(0), kwxtest::kM);
    EXPECT_EQ(e->names(), "XabMY");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(e->getModuleChain()[static_cast<std::size_t>(i)]->isPrepared()) << i;
    EXPECT_EQ(e->isSplitterModule(1), 1);
    EXPECT_EQ(e->isSplitterModule(2), 2);
    EXPECT_EQ(e->isSplitterModule(3), 3);
    EXPECT_EQ(e->isSplitterModule(99), 0);
    // The test modules X, M and Y have parameter 1; each got its map entry.
    int entries = 0;
    for (const AUTO_PARAMETER_MAP& m : e->map())
        if (m.iParamId == 1)
            ++entries;
    EXPECT_EQ(entries, 3);
}

TEST(EngineChain, PathsAreProcessedAndMerged)
{
    auto e = std::make_unique<Engine>();
    e->insertModuleLast(kwxtest::kX);
    e->insertModuleLast(kwxtest::kM); // [X a b M]
    e->insertModuleAfter(e->getModuleChain()[1], kwxtest::kP); // path A: P
    e->insertModuleAfter(e->getModuleChain()[3], kwxtest::kQ); // path B: Q
    ASSERT_EQ(e->names(), "XaPbQM");
    e->prepareProcessing();
    auto* p = e->module(2);
    auto* q = e->module(4);
    p->writeMarks = true;
    p->mark0 = 0.1f;
    p->mark1 = 0.1f;
    q->writeMarks = true;
    q->mark0 = 0.2f;
    q->mark1 = 0.2f;
    std::vector<float> in(512, 0.5f), out(512);
    float* ins[2] = {in.data(), nullptr};
    float* outs[2] = {out.data(), nullptr};
    for (int i = 0; i < 60; ++i)
        e->processReplacing32bit(ins, outs, 512);
    // The merge point adds the two paths.
    EXPECT_NEAR(out[300], 0.3f, 1e-6);
    EXPECT_GT(q->calls, 0);
    // Paths that never meet a merge point: the main stream as it was at the split.
    e->getModuleChain()[5]->paramToCore(114, false);
    for (int i = 0; i < 4; ++i)
        e->processReplacing32bit(ins, outs, 512);
    EXPECT_NEAR(out[300], 0.5f, 1e-6);
}

TEST(EngineChain, AutomationMapFollowsEdits)
{
    auto e = std::make_unique<Engine>();
    e->insertModuleLast(kwxtest::kX);
    e->insertModuleLast(kwxtest::kP);
    // A MIDI assignment on module 1's entry and a chain-header entry.
    for (AUTO_PARAMETER_MAP& m : e->map())
        if (m.iModule == 1)
            m.iMidiStatus = 0xB0;
    e->map().push_back(AUTO_PARAMETER_MAP{-2, 202, 0xB0, 7});
    // Inserting at 0 moves the old entries up and keeps their assignments.
    e->insertModuleBefore(e->module(0), kwxtest::kQ);
    auto modulesOf = [&](int midi) {
        std::vector<int> v;
        for (const AUTO_PARAMETER_MAP& m : e->map())
            if (m.iMidiStatus == midi)
                v.push_back(m.iModule);
        return v;
    };
    EXPECT_EQ(modulesOf(0xB0), (std::vector<int>{2, -2}));
    EXPECT_EQ(e->map().size(), 4u);
    // Move 0 to 2: entries of 0 become 2, of 1 and 2 become 0 and 1.
    EXPECT_TRUE(e->moveModule(0, 2));
    EXPECT_EQ(modulesOf(0xB0), (std::vector<int>{1, -2}));
    // Removing module 0 drops its entries and renumbers the rest.
    e->deleteModule(e->module(0));
    EXPECT_EQ(modulesOf(0xB0), (std::vector<int>{0, -2}));
    EXPECT_EQ(e->map().size(), 3u);
    // Removing everything empties the map, chain-header entries included.
    e->deleteCurrentModules(e->map(), const_cast<Engine::ModuleChain&>(e->getModuleChain()));
    EXPECT_TRUE(e->map().empty());
}

TEST(EngineChain, StockLookupsAndWithdrawal)
{
    auto e = std::make_unique<Engine>();
    char q[] = "Q";
    char none[] = "nothing";
    char empty[] = "";
    EXPECT_EQ(e->findFirstFromStock(q), kwxtest::kQ);
    EXPECT_EQ(e->findFirstFromStock(none), -1);
    EXPECT_EQ(e->getCategoryFromId("Q"), 6);
    EXPECT_EQ(e->createNewModule("nothing"), nullptr);
    e->forcefullyRemoveModuleFromStock("Q");
    EXPECT_EQ(e->getAvailableCores()->size(), 7u);
    EXPECT_EQ(e->findFirstFromStock(q), -1);
    EXPECT_EQ(e->getCategoryFromId("Q"), -1);
    // The withdrawn entry, empty-named, is never created from.
    EXPECT_EQ(e->findFirstFromStock(empty), -1);
    EXPECT_EQ(e->createNewModule(""), nullptr);
    e->insertModuleLast(kwxtest::kQ);
    EXPECT_EQ(e->getCurrentModuleNumber(), 0);
    const auto& q2 = (*e->getAvailableCores())[kwxtest::kQ];
    EXPECT_EQ(q2.iCategory, 9999);
    EXPECT_FALSE(q2.bAvailable);
    e->insertModuleLast(kwxtest::kX);
    char x[] = "X";
    EXPECT_EQ(e->findFirstModule(x), e->module(0));
}

template <typename E>
class PrepareBoth : public ::testing::Test
{
};
struct RealTime
{
    using T = float;
    static constexpr int Q = 0;
};
struct Quality
{
    using T = double;
    static constexpr int Q = 1;
};
using Engines = ::testing::Types<RealTime, Quality>;
TYPED_TEST_SUITE(PrepareBoth, Engines);

TYPED_TEST(PrepareBoth, ARateNoAudioRunsAtFallsBackTo44100)
{
    using T = typename TypeParam::T;
    const float factor = TypeParam::Q == 1 ? 4.0f : 1.0f;
    const float rates[] = {-48000.0f, std::nanf(""), std::numeric_limits<float>::infinity(), 1.0e12f, 1536001.0f};
    for (const float rate : rates) {
        SCOPED_TRACE(rate);
        auto e = std::make_unique<TestEngine<T, TypeParam::Q>>();
        e->insertModuleLast(kwxtest::kX);
        ASSERT_TRUE(e->prepareProcessing());
        e->setExternalSampleRate(48000.0f);
        e->setExternalSampleRate(rate);
        EXPECT_EQ(e->getExternalSampleRate(), 44100.0f);
        EXPECT_EQ(e->module(0)->preparedRate, 44100.0f * factor);
        EXPECT_TRUE(e->module(0)->isPrepared());
    }
    // The highest rate taken is kept as it is.
    auto e = std::make_unique<TestEngine<T, TypeParam::Q>>();
    e->insertModuleLast(kwxtest::kX);
    ASSERT_TRUE(e->prepareProcessing());
    e->setExternalSampleRate(1536000.0f);
    EXPECT_EQ(e->getExternalSampleRate(), 1536000.0f);
}

TYPED_TEST(PrepareBoth, RateChangeReprepareEveryModule)
{
    using T = typename TypeParam::T;
    auto e = std::make_unique<TestEngine<T, TypeParam::Q>>();
    e->insertModuleLast(kwxtest::kX);
    e->insertModuleLast(kwxtest::kP);
    EXPECT_TRUE(e->prepareProcessing());
    EXPECT_EQ(e->getChannelCount(), 2);
    EXPECT_EQ(e->module(0)->prepareCount, 1); // preparing twice prepares once
    e->setExternalSampleRate(48000.0f);
    const float factor = TypeParam::Q == 1 ? 4.0f : 1.0f;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(e->module(i)->prepareCount, 2);
        EXPECT_EQ(e->module(i)->preparedRate, 48000.0f * factor);
    }
    e->setExternalSampleRate(48000.0f); // the same rate: nothing
    EXPECT_EQ(e->module(0)->prepareCount, 2);
    // Rate 0 falls back to 44100 Hz and two channels.
    e->setChannels(1);
    e->setExternalSampleRate(0.0f);
    EXPECT_EQ(e->getExternalSampleRate(), 44100.0f);
    EXPECT_EQ(e->getChannelCount(), 2);
    EXPECT_EQ(e->module(1)->preparedRate, 44100.0f * factor);
    EXPECT_TRUE(e->module(1)->isPrepared());
    EXPECT_TRUE(e->unprepareProcessing());
    EXPECT_FALSE(e->module(0)->isPrepared());
    e->setChannels(1);
    e->prepareProcessing();
    EXPECT_EQ(e->getChannelCount(), 1);
    EXPECT_EQ(e->getMaximumBlockFrames(), 4096 * static_cast<int>(factor));
}

#include "kwxDirectories.h"

#include <cstdlib>
#include <fstream>
#include <wx/filefn.h>

TEST(EngineStartUp, BenchmarkFileFillsTheTableInStockOrder)
{
    const char* shared = std::getenv("KORVANTI_SHARED_DIR");
    ASSERT_NE(shared, nullptr);
    const wxString saved = g_resourceDirectory;
    g_resourceDirectory = wxString::FromUTF8(shared);
    const std::string path = std::string(shared) + "/performance.ini";
    {
        std::ofstream f(path);
        f << "[Processor]\nProcessorNameString = Unknown\nX mono = 3.5\nX stereo = 0\n"
             "P mono = 0\nP stereo = 8.0\nQ mono = abc\nQ stereo = 1.25\n";
    }
    auto e = std::make_unique<Engine>();
    const kwxBenchmarkTable& t = e->getBenchmarkTable();
    ASSERT_EQ(t.entries.size(), 7u);
    EXPECT_EQ(t.entries[0].strName, "X");
    EXPECT_DOUBLE_EQ(t.entries[0].stereo, 7.0);
    EXPECT_DOUBLE_EQ(t.entries[1].mono, 4.0);
    EXPECT_DOUBLE_EQ(t.entries[2].mono, -1.0);
    EXPECT_DOUBLE_EQ(t.entries[2].stereo, 1.25);
    EXPECT_DOUBLE_EQ(t.entries[3].mono, -1.0);
    EXPECT_DOUBLE_EQ(t.entries[3].stereo, -1.0);
    wxRemoveFile(wxString::FromUTF8(path.c_str()));
    // Without the file the table stays empty.
    auto without = std::make_unique<Engine>();
    EXPECT_TRUE(without->getBenchmarkTable().entries.empty());
    g_resourceDirectory = saved;
}

#include <atomic>
#include <thread>

TEST(EngineConcurrency, EditsWhileTheAudioThreadProcesses)
{
    auto e = std::make_unique<TestEngine<double, 1>>();
    e->setMaximumBlockSize(256);
    e->prepareProcessing();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> in0(256, 0.3f), in1(256, -0.3f), out0(256), out1(256);
        float* ins[2] = {in0.data(), in1.data()};
        float* outs[2] = {out0.data(), out1.data()};
        while (!stop.load()) {
            e->processReplacing32bit(ins, outs, 256);
            blocks.fetch_add(1);
        }
    });
    // A loaded machine may finish every round before it schedules the audio
    // thread: the edits start once it has processed a block.
    while (blocks.load() == 0)
        std::this_thread::yield();
    for (int round = 0; round < 60; ++round) {
        e->insertModuleLast(kwxtest::kX);
        e->insertModuleLast(kwxtest::kM);
        e->insertModuleLast(kwxtest::kS);
        e->moveModule(0, e->getCurrentModuleNumber() - 1);
        e->setChainHeaderLevelDb(-1.0 * (round % 7), round % 2 == 0, false);
        e->enableLimiter(round % 3 == 0);
        e->scheduleFadeWholeChunk(round % 2 == 0);
        if (round % 5 == 0)
            e->setExternalSampleRate(round % 10 == 0 ? 48000.0f : 44100.0f);
        if (round % 10 == 5) {
            // A larger maximum block: the buffers are replaced under the lock.
            e->setMaximumBlockSize(256 + 64 * round);
            e->prepareProcessing();
        }
        (void)e->getCurrentOutputLevelDb();
        (void)e->getCurrentLimiting();
        while (e->getCurrentModuleNumber() > 4)
            e->deleteModule(e->getModuleChain().front());
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(e->getSkipCounter(), 0);
}
