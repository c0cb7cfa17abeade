// Programs and banks through the product engine: the program state block in
// both precisions, damaged blocks, banks and programs through the shared
// preset manager, start-up selection, and two engines sharing the manager.
#include "../presets/kwxPresetTestSupport.h"

#include "KvnNative_lxpr.h"
#include "kwxFormatWrapperLive.h"
#include "kwxPresetTimer.h"
#include "kwxProgramBlock.h"
#include "kwxcModuleCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using kwxtest::getLe32;

// The product engine with the file selector answered by the test.
template <typename T, int Q>
class ProgramsEngine : public KvnNative_lxpr<T, Q>
{
public:
    explicit ProgramsEngine(int bank = -1, int program = -1, kwxFormatWrapper* wrapper = nullptr)
        : KvnNative_lxpr<T, Q>(wrapper)
    {
        this->postCtor(bank, program);
    }

    wxString nextPath;  // what the file selector answers; empty: cancelled
    wxString lastHeading;

    wxString OnSelectFile(bool, const wxString&, const wxString& heading) override
    {
        lastHeading = heading;
        return nextPath;
    }

    void add(const char* type)
    {
        std::string name(type);
        const int index = this->findFirstFromStock(name.data());
        ASSERT_GE(index, 0) << type;
        this->insertModuleLast(index);
    }
    std::vector<char> save()
    {
        char* block = nullptr;
        int size = 0;
        EXPECT_TRUE(this->getPreset(&block, &size));
        std::vector<char> out(block, block + size);
        delete[] block;
        return out;
    }
    bool load(std::vector<char> bytes, bool fromBank = false)
    {
        return this->setPreset(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), fromBank);
    }
    std::string names()
    {
        std::string s;
        for (auto* m : this->getModuleChain())
            s += std::string(m->getName()) + " ";
        return s;
    }
    std::size_t mapSize() { return this->automationMap.size(); }
    double level(bool input) { return this->getChainHeaderLevelDb(input); }
};

// A wrapper that reports the host format the test names.
class FormatWrapper : public kwxFormatWrapperLive
{
public:
    explicit FormatWrapper(const char* format) : m_format(format) {}
    wxString OnGetFormatType() override { return m_format; }
    wxString m_format;
};

using RT = ProgramsEngine<float, 0>;
using HQ = ProgramsEngine<double, 1>;

class EnginePrograms : public kwxtest::PresetDirTest
{
protected:
    // A program with real modules: levels, one module switched off, a MIDI entry.
    template <typename E>
    void buildProgram(E& e)
    {
        e.add("chorus");
        e.add("amp_tarvexZephron");
        e.add("reverb_2");
        ASSERT_EQ(e.names(), "chorus amp_tarvexZephron reverb_2 ");
        e.setChainHeaderLevelDb(-3.5, true, true);
        e.setChainHeaderLevelDb(2.25, false, true);
        e.getModuleChain()[1]->enable(false);
        e.createNewMidiMap(0, KWX_PARAM_ENABLE, 0xB0, 7);
    }
};

TEST_F(EnginePrograms, EmptyEngineGivesThe76ByteBlock)
{
    RT rt;
    HQ hq;
    for (const std::vector<char>& b : {rt.save(), hq.save()}) {
        ASSERT_EQ(b.size(), 76u);
        EXPECT_EQ(std::string(b.data(), 4), "QZ2a");
        EXPECT_EQ(getLe32(b, 4), 10);
        EXPECT_EQ(getLe32(b, 8), 1);
        EXPECT_EQ(getLe32(b, 56), 1);
        EXPECT_EQ(getLe32(b, 72), 0);
        for (int i : {12, 16, 20, 24, 40, 60, 64, 68})
            EXPECT_EQ(getLe32(b, static_cast<std::size_t>(i)), 0) << i;
    }
    // The empty program restores levels and empties the chain.
    rt.add("chorus");
    rt.setChainHeaderLevelDb(-6.0, true, true);
    EXPECT_TRUE(rt.setNullPreset());
    EXPECT_EQ(rt.names(), "");
    EXPECT_EQ(rt.level(true), 0.0);
    EXPECT_EQ(rt.save(), hq.save());
}

TEST_F(EnginePrograms, RealTimeBlockLoadsInTheQualityEngineAndBackByteForByte)
{
    RT rt;
    buildProgram(rt);
    const std::vector<char> a = rt.save();
    ASSERT_GT(a.size(), 76u + 3 * 40);
    EXPECT_EQ(getLe32(a, 72), static_cast<std::int32_t>(rt.mapSize()));

    HQ hq;
    ASSERT_TRUE(hq.load(a));
    EXPECT_EQ(hq.names(), "chorus amp_tarvexZephron reverb_2 ");
    EXPECT_DOUBLE_EQ(hq.level(true), -3.5);
    EXPECT_DOUBLE_EQ(hq.level(false), 2.25);
    EXPECT_FALSE(hq.getModuleChain()[1]->isEnabled());
    EXPECT_FALSE(hq.isMonoProcessing());
    const std::vector<char> b = hq.save();
    EXPECT_EQ(b, a);

    RT again;
    ASSERT_TRUE(again.load(b));
    EXPECT_EQ(again.save(), a);

    // A type the stock lacks is skipped; the rest loads and the map is rebuilt
    // for the chain that exists.
    std::vector<char> unknown = a;
    const std::size_t first = 76 + 16 * static_cast<std::size_t>(getLe32(a, 72));
    const std::size_t second = first + 40 + static_cast<std::size_t>(getLe32(a, first + 36));
    std::memcpy(unknown.data() + second, "no_such_module", 15);
    ASSERT_TRUE(again.load(unknown));
    EXPECT_EQ(again.names(), "chorus reverb_2 ");
    const std::vector<char> rebuilt = again.save();
    EXPECT_EQ(getLe32(rebuilt, 72), static_cast<std::int32_t>(again.mapSize()));
}

TEST_F(EnginePrograms, LoadedAssignmentsAnswerMidiAtOnce)
{
    RT source;
    buildProgram(source); // controller 7 switches the first module
    const std::vector<char> bytes = source.save();
    auto check = [&](auto& e) {
        ASSERT_TRUE(e.load(bytes));
        auto* first = e.getModuleChain()[0];
        ASSERT_TRUE(first->isEnabled());
        e.processMidiMessage(0xB0, 8, 127); // another controller
        EXPECT_TRUE(first->isEnabled());
        e.processMidiMessage(0xB5, 7, 127);
        EXPECT_FALSE(first->isEnabled());
    };
    RT rt;
    check(rt);
    HQ hq;
    check(hq);
}

TEST_F(EnginePrograms, SelectionFollowsWhereTheBytesCameFrom)
{
    RT e;
    const int bank = e.newBank();
    ASSERT_GE(bank, 0);
    buildProgram(e);
    ASSERT_EQ(e.savePresetToBank("", bank, "p", -1), 0);
    const std::vector<char> a = e.save();
    EXPECT_TRUE(e.load(a, true));
    EXPECT_EQ(e.getCurrentlySelectedPreset(), 0);
    EXPECT_TRUE(e.load(a, false));
    EXPECT_EQ(e.getCurrentlySelectedPreset(), -1);
}

// Hand-made damage and thousands of random mutations: a rejected block leaves
// the chain, the levels and the map exactly as they were.
TEST_F(EnginePrograms, DamagedBlocksChangeNothing)
{
    RT source;
    buildProgram(source);
    const std::vector<char> good = source.save();

    HQ e;
    e.add("wah");
    e.setChainHeaderLevelDb(-1.0, true, true);
    const std::vector<char> before = e.save();

    auto damaged = [&](std::vector<char> b) {
        EXPECT_FALSE(e.load(b));
        EXPECT_EQ(e.save(), before);
    };
    {
        auto b = good;
        std::memcpy(b.data(), "RIFF", 4);
        damaged(b);
    }
    {
        auto b = good;
        b[4] = 12;
        damaged(b);
    }
    damaged(std::vector<char>(good.begin(), good.begin() + 75));
    {
        auto b = good;
        b[72] = 0x7F; // more map entries than the block holds
        damaged(b);
    }
    {
        auto b = good;
        b.pop_back(); // the last payload one byte short
        damaged(b);
    }
    {
        auto b = good;
        const std::size_t rec = 76 + 16 * static_cast<std::size_t>(getLe32(good, 72));
        b[rec + 39] = static_cast<char>(0x80); // negative stored length
        damaged(b);
    }
    // A bank file is no program.
    damaged(kwxtest::rawBank(2, 0, "bank", {}));

    // Random damage on a program of light modules (accepted mutations rebuild
    // the chain, so heavy ones would only cost time).
    RT light;
    light.add("utl_levels");
    light.add("chorus");
    light.createNewMidiMap(1, KWX_PARAM_ENABLE, 0x90, 60);
    const std::vector<char> small = light.save();
    std::mt19937 rng(1234);
    int rejected = 0;
    for (int i = 0; i < 3000; ++i) {
        std::vector<char> b = small;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            const std::size_t at = rng() % b.size();
            switch (rng() % 3) {
            case 0: b[at] = static_cast<char>(rng()); break;
            case 1: b.resize(at); break;
            default: b[at] ^= static_cast<char>(1u << (rng() % 8)); break;
            }
            if (b.empty())
                break;
        }
        if (e.load(b)) {
            ASSERT_TRUE(e.load(before));
            continue;
        }
        ++rejected;
        ASSERT_EQ(e.save(), before) << "mutation " << i;
    }
    EXPECT_GT(rejected, 300);
}

TEST_F(EnginePrograms, WholeBankBlocks)
{
    RT e;
    std::vector<char> bank = kwxtest::rawBank(2, 0, "B", {});
    ASSERT_EQ(bank.size(), 1032u);
    EXPECT_TRUE(e.setBank(bank.data(), 1032));
    EXPECT_FALSE(e.setBank(bank.data(), 1031));
    EXPECT_FALSE(e.setBank(nullptr, 0));
    bank[0] = 1;
    EXPECT_FALSE(e.setBank(bank.data(), 1032));

    // getBank hands out the selected bank file byte for byte; empty without one.
    char* block = nullptr;
    int size = -1;
    EXPECT_TRUE(e.getBank(&block, &size));
    EXPECT_EQ(size, 0);
    delete[] block;
    const int id = e.newBank();
    ASSERT_GE(id, 0);
    e.add("chorus");
    ASSERT_EQ(e.savePresetToBank("Mine", id, "one", -1), 0);
    EXPECT_TRUE(e.getBank(&block, &size));
    EXPECT_EQ(std::vector<char>(block, block + size), kwxtest::readFile(bankPath(id)));
    delete[] block;
}

TEST_F(EnginePrograms, BankSaveLoadNextAndPrevious)
{
    RT e;
    EXPECT_TRUE(e.OnEnableBankSelectionGUI());
    const int bank = e.newBank();
    ASSERT_GE(bank, 0);
    EXPECT_EQ(e.getCurrentlySelectedBank(), bank);

    e.add("chorus");
    const std::vector<char> first = e.save();
    ASSERT_EQ(e.savePresetToBank("My bank", bank, "first", -1), 0);
    e.add("reverb_2");
    const std::vector<char> second = e.save();
    ASSERT_EQ(e.savePresetToBank("", bank, "second", 3), 3);
    EXPECT_EQ(e.getCurrentlySelectedPreset(), 3);
    EXPECT_EQ(e.getProgramsInBank(), 2);
    EXPECT_STREQ(e.getProgramNameIndexed(3), "second");
    EXPECT_STREQ(e.getProgramNameIndexed(1), "<EMPTY>");

    ASSERT_TRUE(e.loadProgram(0));
    EXPECT_EQ(e.names(), "chorus ");
    EXPECT_EQ(e.save(), first);
    EXPECT_EQ(e.getProgramName(), "first");
    char hostName[24];
    e.getProgramName(hostName);
    EXPECT_STREQ(hostName, "first");

    kwxPresetManager* pm = e.getPresetManager();
    const int next = pm->getPresetIDNextPrev(bank, e.getCurrentProgram(), true);
    EXPECT_EQ(next, 3);
    ASSERT_TRUE(e.loadProgram(next));
    EXPECT_EQ(e.save(), second);
    EXPECT_EQ(pm->getPresetIDNextPrev(bank, 3, true), 3);
    const int previous = pm->getPresetIDNextPrev(bank, 3, false);
    EXPECT_EQ(previous, 0);
    ASSERT_TRUE(e.loadProgram(previous));
    EXPECT_EQ(e.save(), first);

    // -1 changes nothing.
    EXPECT_TRUE(e.loadProgram(-1));
    EXPECT_EQ(e.getCurrentlySelectedPreset(), 0);
    // A missing program empties the chain and deselects, so a save cannot
    // overwrite program 0 with it.
    EXPECT_FALSE(e.loadProgram(7));
    EXPECT_EQ(e.names(), "");
    EXPECT_EQ(e.getCurrentlySelectedPreset(), -1);
    EXPECT_EQ(e.getProgramName(), "<EMPTY>");

    // A stored program the engine cannot read is refused; the chain stays.
    ASSERT_TRUE(e.loadProgram(3));
    ASSERT_EQ(pm->savePresetToBank("", bank, "junk", 5, "garbage-bytes-that-are-no-program", 33), 5);
    EXPECT_FALSE(e.loadProgram(5));
    EXPECT_EQ(e.save(), second);
    EXPECT_EQ(e.getCurrentlySelectedPreset(), -1);

    // Clearing: nothing selected empties the chain only; a selected program is removed.
    EXPECT_FALSE(e.clearProgram(false));
    EXPECT_EQ(e.names(), "");
    ASSERT_TRUE(e.loadProgram(3));
    EXPECT_TRUE(e.clearProgram(false));
    EXPECT_EQ(e.getCurrentlySelectedPreset(), -1);
    EXPECT_STREQ(e.getProgramNameIndexed(3), "<EMPTY>");
    EXPECT_EQ(e.getProgramsInBank(), 2); // 0 and 5

    // Selecting: an unknown bank is refused, the same bank keeps the program.
    ASSERT_TRUE(e.loadProgram(0));
    EXPECT_FALSE(e.selectBank(200));
    EXPECT_TRUE(e.selectBank(bank));
    EXPECT_EQ(e.getCurrentlySelectedPreset(), 0);
}

TEST_F(EnginePrograms, FactoryBankRefusalsKeepState)
{
    // The first holder fixes the writable range for the whole process.
    kwxPresetManager* pm = createPresetManager(5);
    RT source;
    source.add("chorus");
    std::vector<char> program = source.save();
    putBank(0, kwxtest::rawBank(2, 0, "Factory", {{0, "F0", program}}));
    pm->newBank(); // rebuilds the cache (bank 5)
    RT e;
    ASSERT_EQ(e.getPresetManager(), pm);
    ASSERT_TRUE(e.selectBank(0));
    ASSERT_TRUE(e.loadProgram(0));
    const std::size_t shown = messageCount();
    EXPECT_FALSE(e.clearProgram(false));
    EXPECT_EQ(e.getCurrentlySelectedPreset(), 0);
    EXPECT_EQ(e.names(), "chorus ");
    e.deleteBank(0);
    EXPECT_EQ(e.getCurrentlySelectedBank(), 0);
    EXPECT_EQ(e.getCurrentlySelectedPreset(), 0);
    EXPECT_EQ(e.savePresetToBank("", 0, "x", -1), -1);
    EXPECT_EQ(e.importProgram("Kvgprogram"), -1);
    EXPECT_GE(messageCount(), shown + 4);
    EXPECT_EQ(kwxtest::readFile(bankPath(0)), kwxtest::rawBank(2, 0, "Factory", {{0, "F0", program}}));
    releasePresetManager(pm);
}

// An engine on its own (the standalone, a plug-in) takes bank 0 for the
// installation's factory bank: a save into it, a save after the chain was
// cleared, a removal and a deletion are refused with the factory-bank message
// and leave the file byte for byte; a new bank starts at 1.
TEST_F(EnginePrograms, TheEngineKeepsTheFactoryBank)
{
    RT source;
    source.add("chorus");
    const std::vector<char> program = source.save();
    const std::vector<char> factory = kwxtest::rawBank(2, 0, "Factory", {{0, "F0", program}, {1, "F1", program}});
    putBank(0, factory);
    RT e;
    ASSERT_EQ(e.getPresetManager()->getWritableFromBankId(), 1);
    e.getPresetManager()->newBank(); // rebuilds the cache (bank 1)
    ASSERT_TRUE(e.selectBank(0));
    ASSERT_TRUE(e.loadProgram(1));
    const std::size_t shown = messageCount();
    e.add("chorus");
    EXPECT_EQ(e.savePresetToBank("Factory", 0, "F1", 1), -1);
    EXPECT_EQ(e.savePresetToBank("Factory", 0, "New program", -1), -1);
    EXPECT_TRUE(e.clearProgram(true)); // the chain only
    EXPECT_EQ(e.savePresetToBank("Factory", 0, "F1", 1), -1);
    EXPECT_FALSE(e.clearProgram(false));
    e.deleteBank(0);
    EXPECT_EQ(e.getCurrentlySelectedBank(), 0);
    EXPECT_EQ(messageCount(), shown + 5);
    EXPECT_EQ(kwxtest::readFile(bankPath(0)), factory);
    EXPECT_EQ(e.newBank(), 2);
}

TEST_F(EnginePrograms, ExportAndImportOfSinglePrograms)
{
    RT e;
    const int bank = e.newBank();
    e.add("amp_tarvexZephron");
    ASSERT_EQ(e.savePresetToBank("", bank, "Crunch", -1), 0);

    // Nothing selected (bytes from outside the bank): the message and false.
    ASSERT_TRUE(e.load(e.save(), false));
    const std::size_t before = messageCount();
    EXPECT_FALSE(e.exportProgram("Kvgprogram"));
    EXPECT_EQ(messageCount(), before + 1);

    ASSERT_TRUE(e.loadProgram(0));
    e.nextPath = wxString::FromUTF8(root + "/out.txt");
    EXPECT_TRUE(e.exportProgram("Kvgprogram"));
    EXPECT_EQ(e.lastHeading, "Exporting program ID 0...");
    {
        // The player is told where the file went.
        std::lock_guard<std::mutex> lock(messageLock);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().text, "The program was saved as:\n" + root + "/out.Kvgprogram");
    }
    const std::vector<char> file = kwxtest::readFile(root + "/out.Kvgprogram");
    ASSERT_GE(file.size(), 520u);
    EXPECT_EQ(getLe32(file, 0), 1);

    // Headless the replace question is answered No: a free position.
    e.nextPath = wxString::FromUTF8(root + "/out.Kvgprogram");
    EXPECT_EQ(e.importProgram("Kvgprogram"), 1);
    EXPECT_STREQ(e.getProgramNameIndexed(1), "Crunch");
    ASSERT_TRUE(e.loadProgram(1));
    EXPECT_EQ(e.names(), "amp_tarvexZephron ");

    auto lastText = [&] {
        std::lock_guard<std::mutex> lock(messageLock);
        return messages.empty() ? std::string() : messages.back().text;
    };
    std::vector<char> wrong = file;
    wrong[0] = 2;
    kwxtest::writeFile(root + "/wrong.Kvgprogram", wrong);
    e.nextPath = wxString::FromUTF8(root + "/wrong.Kvgprogram");
    EXPECT_EQ(e.importProgram("Kvgprogram"), -1);
    EXPECT_EQ(lastText(), "Wrong file format version.");

    std::vector<char> cut(file.begin(), file.end() - 1);
    kwxtest::writeFile(root + "/cut.Kvgprogram", cut);
    e.nextPath = wxString::FromUTF8(root + "/cut.Kvgprogram");
    EXPECT_EQ(e.importProgram("Kvgprogram"), -1);
    EXPECT_EQ(lastText(), "File is corrupt.");
    EXPECT_EQ(e.getProgramsInBank(), 2);

    // Cancelled dialogs.
    e.nextPath.clear();
    EXPECT_EQ(e.importProgram("Kvgprogram"), -1);
    EXPECT_FALSE(e.exportProgram("Kvgprogram"));

    // Whole banks out and back in under a new id.
    e.nextPath = wxString::FromUTF8(root + "/all.txt");
    EXPECT_TRUE(e.exportBank());
    EXPECT_EQ(lastText(), "The bank was saved as:\n" + root + "/all.bank");
    EXPECT_EQ(kwxtest::readFile(root + "/all.bank"), kwxtest::readFile(bankPath(bank)));
    e.nextPath = wxString::FromUTF8(root + "/all.bank");
    EXPECT_TRUE(e.importBank());
    EXPECT_NE(e.getCurrentlySelectedBank(), bank);
    EXPECT_EQ(e.getProgramsInBank(), 2);
}

TEST_F(EnginePrograms, StartUpLoadsTheFirstBanksProgram)
{
    std::vector<char> p0, p1;
    {
        // Released before the banks appear, so the next engine reads them anew.
        RT source;
        source.add("reverb_2");
        p0 = source.save();
        source.add("chorus");
        p1 = source.save();
    }
    putBank(2, kwxtest::rawBank(2, 2, "Two", {{0, "zero", p0}}));
    putBank(3, kwxtest::rawBank(2, 3, "Three", {{0, "zero", p1}, {4, "four", p0}}));
    {
        RT e; // -1, -1: first bank, program 0
        EXPECT_EQ(e.getCurrentlySelectedBank(), 2);
        EXPECT_EQ(e.getCurrentlySelectedPreset(), 0);
        EXPECT_EQ(e.save(), p0);
        EXPECT_EQ(e.getProgramName(), "zero");
    }
    {
        HQ e(3, -1);
        EXPECT_EQ(e.getCurrentlySelectedBank(), 3);
        EXPECT_EQ(e.names(), "reverb_2 chorus ");
    }
    {
        RT e(3, 4);
        EXPECT_EQ(e.save(), p0);
    }
    {
        // An Audio Unit or an LV2 plug-in without a forced program selects
        // the bank only: their hosts restore a state of their own.
        for (const char* form : {"AU", "LV2"}) {
            FormatWrapper host(form);
            RT e(-1, -1, &host);
            EXPECT_EQ(e.getCurrentlySelectedBank(), 2) << form;
            EXPECT_EQ(e.getCurrentlySelectedPreset(), -1) << form;
            EXPECT_EQ(e.names(), "") << form;
        }
        FormatWrapper vst("VST");
        RT v(-1, -1, &vst);
        EXPECT_EQ(v.save(), p0);
    }
}

TEST_F(EnginePrograms, ProgramChangeWithinASecondOfAChunkLoadIsDropped)
{
    static std::int64_t now = 50000;
    kwxPresetTimer::setClock([] { return now; });
    RT e;
    EXPECT_FALSE(e.testPresetTimerTooClose(1000));
    e.startPresetTimer();
    now += 10;
    EXPECT_TRUE(e.testPresetTimerTooClose(1000));
    now += 991;
    EXPECT_FALSE(e.testPresetTimerTooClose(1000));
    kwxPresetTimer::setClock(nullptr);
}

// The product engine whose after-load hook asks another thread for the engine
// lock: it must be refused, because the hook walks the chain that a load on
// another thread would free.
template <typename T, int Q>
class ProbeEngine : public ProgramsEngine<T, Q>
{
public:
    void OnLoadProgram() override
    {
        wxCriticalSection* lock = this->getCriticalSectionGUI();
        bool other = false;
        std::thread([&] {
            other = lock->TryEnter();
            if (other)
                lock->Leave();
        }).join();
        ++hooks;
        if (other)
            ++unguarded;
        ProgramsEngine<T, Q>::OnLoadProgram();
    }
    int hooks = 0;
    int unguarded = 0;
};

TEST_F(EnginePrograms, ProgramLoadsHoldTheLockThroughTheirHooks)
{
    std::vector<char> p0;
    {
        RT source;
        source.add("reverb_2");
        source.add("chorus");
        p0 = source.save();
    }
    putBank(2, kwxtest::rawBank(2, 2, "Two", {{0, "zero", p0}, {1, "one", p0}}));
    struct Case
    {
        const char* what;
        int program;
    };
    const Case cases[] = {{"a program of the bank", 1}, {"a program the bank lacks", 9}, {"the first again", 0}};
    auto check = [&](auto& e) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const int before = e.hooks;
            e.loadProgram(c.program);
            EXPECT_EQ(e.hooks, before + 1);
            EXPECT_EQ(e.unguarded, 0);
        }
    };
    ProbeEngine<float, 0> rt;
    check(rt);
    ProbeEngine<double, 1> hq;
    check(hq);
}

// Two host threads load at once (a program change and a chunk), while blocks
// run: every load sees only modules that exist. Run under AddressSanitizer it
// must report nothing; the minute-long version is the stress benchmark.
TEST_F(EnginePrograms, ConcurrentLoadsWhileProcessing)
{
    std::vector<char> a, b;
    {
        RT source;
        source.add("chorus");
        source.add("amp_tarvexZephron");
        a = source.save();
        source.add("reverb_2");
        b = source.save();
    }
    putBank(2, kwxtest::rawBank(2, 2, "Two", {{0, "zero", a}, {1, "one", b}}));
    RT e;
    e.setExternalSampleRate(48000.0f);
    ASSERT_TRUE(e.prepareProcessing());
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> l(64, 0.1f), r(64, 0.1f);
        float* io[2] = {l.data(), r.data()};
        while (!stop.load())
            e.processReplacing32bit(io, io, 64);
    });
    std::thread programs([&] {
        for (int i = 0; !stop.load(); ++i)
            e.loadProgram(i % 2);
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        std::vector<char>& bytes = i % 2 == 0 ? b : a;
        EXPECT_TRUE(e.setPreset(bytes.data(), static_cast<int>(bytes.size()), false));
    }
    stop = true;
    programs.join();
    audio.join();
    EXPECT_EQ(e.getSkipCounter(), 0);
}

// One engine saves into the shared bank while the other loads and reads names.
TEST_F(EnginePrograms, TwoEnginesShareOneManagerWithoutDeadlock)
{
    RT writer;
    HQ reader;
    ASSERT_NE(writer.getPresetManager(), nullptr);
    ASSERT_EQ(writer.getPresetManager(), reader.getPresetManager());
    const int bank = writer.newBank();
    ASSERT_TRUE(reader.selectBank(bank));
    writer.add("chorus");
    ASSERT_EQ(writer.savePresetToBank("", bank, "seed", 0), 0);

    std::atomic<bool> stop{false};
    auto work = std::async(std::launch::async, [&] {
        std::thread w([&] {
            for (int i = 0; i < 60; ++i)
                writer.savePresetToBank("", bank, "p" + std::to_string(i), i % 8);
        });
        std::thread r([&] {
            while (!stop.load()) {
                reader.loadProgram(0);
                (void)reader.getProgramsInBank();
                (void)reader.getProgramNameIndexed(1);
                char* b = nullptr;
                int n = 0;
                reader.getBank(&b, &n);
                delete[] b;
            }
        });
        w.join();
        stop = true;
        r.join();
    });
    if (work.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "deadlock between two engines and the preset manager";
        std::_Exit(1); // the threads cannot be joined
    }
    EXPECT_EQ(reader.getProgramsInBank(), 8);
    EXPECT_TRUE(reader.loadProgram(0));
    EXPECT_EQ(reader.names(), "chorus ");
}

} // namespace
