// The factory bank the build generates, and the rigs it is made of.
#include "II_miscCoreAccess.h"
#include "kwxBuildPath.h"
#include "MODULE_CORE_INFO.h"
#include "kvnEngineFixture.h"
#include "kvnFactoryBank.h"
#include "kvnProgramIO.h"
#include "kvnRig.h"
#include "kwxBankFile.h"
#include "kwxPresetManager.h"
#include "kwxPresetNames.h"
#include "kwxProgramBlock.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using kvntest::FactoryEngine;

namespace {

const std::string kBank = std::string(KVN_TEST_DATA_DIR) + "/banks/0.bank";

std::vector<std::string> moduleNames(const kwxProgramState& s)
{
    std::vector<std::string> names;
    for (const kwxProgramModule& m : s.modules)
        names.push_back(m.name);
    return names;
}

// The set drops order and repeats, so callers can test membership or compare whole collections,
// but must check counts separately.
std::set<std::string> availableTypes(II_miscNativeAccess& engine)
{
    std::set<std::string> names;
    for (const MODULE_CORE_INFO& e : *engine.getAvailableCores())
        if (e.bAvailable)
            names.insert(std::string(e.strName.utf8_str().data()));
    return names;
}

// The names of a chain with the types the stock lacks left out.
std::vector<std::string> expectedChain(II_miscNativeAccess& engine, std::vector<std::string> wanted)
{
    // Filters by membership but walks the wanted list, so the chain order is kept for the exact
    // comparison with the stored program.
    const std::set<std::string> have = availableTypes(engine);
    std::vector<std::string> out;
    for (const std::string& n : wanted)
        if (have.count(n) != 0)
            out.push_back(n);
    return out;
}

struct LoadedBank
{
    BANK_FILE_HEADER header;
    // Keyed by program id, not by position in the file. If two programs carried the same id, the
    // later one would replace the earlier and the map would come out smaller.
    std::map<int, std::pair<std::string, kwxProgramState>> programs;
};

// Uses EXPECT because a gtest ASSERT can't be used in a function that returns a value. After a
// failure the caller still gets whatever was read, so it has to check the contents before relying
// on them.
LoadedBank loadBank()
{
    LoadedBank b;
    kwxProgramList programs;
    EXPECT_TRUE(kwxBankFile::load(wxString::FromUTF8(kBank.c_str()), &b.header, &programs));
    for (const GENERIC_NATIVE_PROGRAM& p : programs) {
        kwxProgramState s;
        EXPECT_EQ(kwxProgramBlock::read(p.data.data(), static_cast<int>(p.data.size()), s), kwxProgramBlock::kOk);
        b.programs[static_cast<int>(p.header.programId)] = {std::string(storage2string(p.header.name).utf8_str().data()),
                                                             s};
    }
    return b;
}

} // namespace

TEST(FactoryBank, ProgramsAndTheirChains)
{
    FactoryEngine fe(false, 48000.0f, 2);
    ASSERT_TRUE(fe.valid());
    II_miscNativeAccess& engine = fe.engine();
    const LoadedBank bank = loadBank();
    EXPECT_EQ(storage2string(bank.header.name), "Factory");
    // Six entries together with the ids 0 to 5 found below mean there are no others. Both checks
    // are ASSERTs because a missing id would make the later at() calls throw.
    ASSERT_EQ(bank.programs.size(), 6u);
    const char* names[] = {"Clean", "Crunch", "Lead", "High gain", "Every module", "Empty"};
    for (int id = 0; id < 6; ++id) {
        ASSERT_EQ(bank.programs.count(id), 1u) << id;
        EXPECT_EQ(bank.programs.at(id).first, names[id]);
    }
    // Every amplifier rig: one amplifier, then its cabinet.
    for (int id = 0; id < 4; ++id) {
        const std::vector<std::string> chain = moduleNames(bank.programs.at(id).second);
        int amps = 0;
        // The chain's size marks a position not found yet, since no real index reaches it.
        std::size_t ampAt = chain.size(), cabAt = chain.size();
        for (std::size_t i = 0; i < chain.size(); ++i) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test; a name with "amp_" further in doesn't count.
            if (chain[i].rfind("amp_", 0) == 0) {
                ++amps;
                ampAt = i;
            }
            if (chain[i] == "convolver")
                cabAt = i;
        }
        EXPECT_EQ(amps, 1) << names[id];
        // A stock without the convolver has no cabinet to place, so only the amplifier count is
        // checked then.
        if (availableTypes(engine).count("convolver") != 0) {
            EXPECT_EQ(cabAt, ampAt + 1) << names[id];
        }
    }
    EXPECT_EQ(moduleNames(bank.programs.at(2).second),
              expectedChain(engine, {"amp_tarvexGlowcrest", "convolver", "chorus", "delay2", "reverb_2"}));
    const std::vector<std::string> every = moduleNames(bank.programs.at(4).second);
    // Set equality ignores repeats, so the size check below is needed too: a chain of a, a, b
    // equals the set of a and b, but has three entries against two.
    EXPECT_EQ(std::set<std::string>(every.begin(), every.end()), availableTypes(engine));
    EXPECT_EQ(every.size(), availableTypes(engine).size());
    EXPECT_TRUE(bank.programs.at(5).second.modules.empty());
    // The lead's cabinet is the amplifier's own choice (a 4x12; the name is stored as UTF-32BE).
    std::string fourByTwelve;
    // Each character becomes three zero bytes and then itself, so the four characters give a
    // 16-byte pattern. The zeros are built with a count because a plain literal would end at the
    // first one.
    for (char c : std::string("4x12"))
        fourByTwelve += std::string(3, '\0') + c;
    for (const kwxProgramModule& m : bank.programs.at(2).second.modules)
        if (m.name == "convolver") {
            EXPECT_NE(std::string(m.block.begin(), m.block.end()).find(fourByTwelve), std::string::npos);
        }
}

TEST(FactoryBank, SeedsTheSharedDirectoryAndIsTheStartBank)
{
    FactoryEngine fe(false, 48000.0f, 2);
    // No bank or program has been selected here, so these values are what a newly built engine
    // starts with.
    EXPECT_EQ(fe.engine().getCurrentlySelectedBank(), 0);
    EXPECT_EQ(fe.engine().getCurrentlySelectedPreset(), 0);
    EXPECT_EQ(fe.engine().getProgramName(), "Clean");
    // The checks on the manager are EXPECTs, which let the test run on to the release below even
    // when one fails.
    kwxPresetManager* manager = createPresetManager(0);
    EXPECT_EQ(manager->getFirstAvailableBankID(), 0);
    EXPECT_EQ(manager->getPresetsInBank(0), 6);
    EXPECT_EQ(manager->getPresetName(0, 2), "Lead");
    releasePresetManager(manager);
}

// Loading a stored program and saving it again gives the stored bytes, in
// both engines (a block written by one precision is read by the other).
TEST(FactoryBank, ProgramsSurviveALoadAndSave)
{
    kwxProgramList programs;
    BANK_FILE_HEADER header;
    ASSERT_TRUE(kwxBankFile::load(wxString::FromUTF8(kBank.c_str()), &header, &programs));
    for (bool quality : {false, true}) {
        FactoryEngine fe(quality, 48000.0f, 2);
        // One engine takes all the programs in turn, so each load must fully replace the chain
        // before it; a leftover module would show up in the captured bytes.
        for (const GENERIC_NATIVE_PROGRAM& p : programs) {
            SCOPED_TRACE(static_cast<int>(p.header.programId));
            std::string message;
            ASSERT_TRUE(kvnApplyProgram(fe.engine(), p.data, message)) << message;
            std::vector<char> again;
            ASSERT_TRUE(kvnCaptureProgram(fe.engine(), again));
            EXPECT_TRUE(again == p.data);
        }
    }
}

TEST(FactoryBank, RejectsDamagedProgramsBeforeTouchingTheChain)
{
    FactoryEngine fe(false, 48000.0f, 2);
    buildLeadRig(fe.engine());
    const std::vector<std::string> before = kvnChainNames(fe.engine());
    // With an empty chain the later comparison would prove nothing, because a chain wiped by a
    // failed load would look unchanged.
    ASSERT_FALSE(before.empty());
    std::vector<char> good;
    ASSERT_TRUE(kvnCaptureProgram(fe.engine(), good));
    struct Case
    {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<char> badTag = good;
    badTag[0] = 'X';
    // Keeps the head whole and drops the last five bytes, while the next case keeps only the first
    // 40 bytes.
    std::vector<char> cut(good.begin(), good.end() - 5);
    std::vector<char> shortHead(good.begin(), good.begin() + 40);
    const Case cases[] = {{"foreign tag", badTag}, {"payload cut short", cut}, {"head cut short", shortHead}};
    // The cases share one engine, so each is compared with the chain as it was before the first.
    // Only module names and their order are compared, not parameter values.
    for (const Case& c : cases) {
        std::string message;
        EXPECT_FALSE(kvnApplyProgram(fe.engine(), c.bytes, message)) << c.what;
        EXPECT_FALSE(message.empty()) << c.what;
        EXPECT_EQ(kvnChainNames(fe.engine()), before) << c.what;
    }
}

TEST(FactoryBank, RigsLeaveOutWhatTheStockLacks)
{
    FactoryEngine fe(false, 48000.0f, 2);
    II_miscNativeAccess& engine = fe.engine();
    EXPECT_EQ(kvnAppendModule(engine, "no_such_module"), nullptr);
    // Ids are built in ascending order on the same engine. The last one is the empty program,
    // which is why the module count after the loop must be 0 although earlier rigs had filled the
    // chain.
    for (int id = 0; id < kvnFactoryProgramCount; ++id) {
        ASSERT_TRUE(kvnBuildFactoryProgram(engine, id));
        for (const std::string& name : kvnChainNames(engine))
            EXPECT_TRUE(kvnStockHas(engine, name.c_str())) << name;
    }
    EXPECT_EQ(engine.getCurrentModuleNumber(), 0); // the empty program
    // Valid ids run from 0 to the count less one, so the count itself is the first id that must be
    // refused.
    EXPECT_FALSE(kvnBuildFactoryProgram(engine, kvnFactoryProgramCount));
    EXPECT_EQ(kvnFactoryProgramName(kvnFactoryProgramCount), "");
}
