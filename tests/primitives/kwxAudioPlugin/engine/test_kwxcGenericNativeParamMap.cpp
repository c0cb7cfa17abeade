// The automation map's renumbering after chain edits, what enumeration and
// verification add, the accessors, and entries that point outside the chain.
#include "kwxTestControlEngine.h"
#include "ulxLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kwxtest::ControlEngine;

namespace {

using Engine = ControlEngine<float, 0>;
using Entry = std::vector<int>; // module, parameter, status, first data byte

// Plain int vectors let one EXPECT_EQ compare the whole map, list order included, and print it
// when it differs.
std::vector<Entry> entries(Engine& e)
{
    std::vector<Entry> v;
    for (const AUTO_PARAMETER_MAP& m : e.map())
        v.push_back({m.iModule, m.iParamId, m.iMidiStatus, m.iMidiByteA});
    return v;
}

// [A: gain, B: volume, C: switch], each assigned a controller, plus a
// chain-header entry for the input level.
std::unique_ptr<Engine> threeModules()
{
    auto e = std::make_unique<Engine>();
    e->addParamModule({kwxtest::kGain});
    e->addParamModule({kwxtest::kVolume});
    e->addParamModule({kwxtest::kSwitch});
    // Adding a module has already made its entry with -1, -1, so these three calls fill in
    // existing entries. The header call finds none and appends one, which gives four entries with
    // module indices 0, 1, 2 and -2, in that order.
    e->createNewMidiMap(0, kwxtest::kGain, 0xB0, 1);
    e->createNewMidiMap(1, kwxtest::kVolume, 0xB0, 2);
    e->createNewMidiMap(2, kwxtest::kSwitch, 0xB0, 3);
    e->createNewMidiMap(-2, 202, 0xB0, 4);
    return e;
}

Engine::ModuleChain& chainOf(Engine& e)
{
    return const_cast<Engine::ModuleChain&>(e.getModuleChain());
}

// Whether the engine's MIDI index answers every message as a walk of its map
// would; the first message where they differ otherwise.
std::string midiIndexDiffers(Engine& e)
{
    for (int status = 0; status < 256; ++status)
        for (int data1 = 0; data1 < 256; ++data1) {
            std::vector<Entry> walked, indexed;
            // The rule the index has to match: drop the channel, then accept the same first data
            // byte or -1. So status 0xB5 with byte 1 hits an entry holding 0xB0 and 1. A cleared
            // entry has status -1, which no masked status can equal, so it never answers.
            for (const AUTO_PARAMETER_MAP& m : e.map())
                if (m.iMidiStatus == (status & 0xF0) && (m.iMidiByteA == -1 || m.iMidiByteA == data1))
                    walked.push_back({m.iModule, m.iParamId, m.iMidiStatus, m.iMidiByteA});
            e.midiIndex().forEachMatch(static_cast<unsigned char>(status), static_cast<unsigned char>(data1),
                                       [&](const AUTO_PARAMETER_MAP& m) {
                                           indexed.push_back({m.iModule, m.iParamId, m.iMidiStatus, m.iMidiByteA});
                                       });
            // Order counts too: entries that share an assignment must come out of the index in map
            // order. The result is decimal, so a difference at 0xB5 with byte 1 reads "181 1".
            if (walked != indexed)
                return std::to_string(status) + " " + std::to_string(data1);
        }
    return "";
}

} // namespace

TEST(EngineParamMap, EmptyChainGivesEmptyMap)
{
    auto e = std::make_unique<Engine>();
    EXPECT_TRUE(e->map().empty());
    e->createNewMidiMap(-2, 28, 0xB0, 9);
    // With no modules, verification has nothing to add, and it must leave the header's entry alone
    // although -2 is no position in the chain.
    e->verifyParamMap(e->map(), chainOf(*e));
    EXPECT_EQ(entries(*e), (std::vector<Entry>{{-2, 28, 0xB0, 9}}));
    EXPECT_EQ(e->getAutoParamSubModuleName(e->map().begin()), "Chain header");
    EXPECT_EQ(e->getAutoParameterName(e->map().begin()), "");
}

TEST(EngineParamMap, InsertAtFrontRenumbersAndKeepsAssignments)
{
    auto e = std::make_unique<Engine>();
    e->addParamModule({kwxtest::kGain});
    e->addParamModule({kwxtest::kVolume});
    e->createNewMidiMap(0, kwxtest::kGain, 0xB0, 1);
    e->createNewMidiMap(1, kwxtest::kVolume, 0xB0, 2);
    e->pendingIds = {kwxtest::kSwitch};
    // The new module takes index 0 and the others move up by one, but their entries keep their
    // places in the list. The new module's entry goes to the end, unassigned, so list order is not
    // chain order.
    e->insertModuleBefore(e->module(0), Engine::kK);
    EXPECT_EQ(entries(*e), (std::vector<Entry>{
                               {1, kwxtest::kGain, 0xB0, 1},
                               {2, kwxtest::kVolume, 0xB0, 2},
                               {0, kwxtest::kSwitch, -1, -1},
                           }));
}

TEST(EngineParamMap, MoveTable)
{
    struct Case
    {
        int from, to;
        int gain, volume, sw; // module index of each entry afterwards
    };
    // The second number is the index the module has after the move. Moving 0 to 2 turns A B C into
    // B C A, so gain is at 2, volume at 0 and switch at 1. Moving 1 to 1 changes nothing and still
    // reports success.
    const Case cases[] = {
        {0, 2, 2, 0, 1},
        {2, 0, 1, 2, 0},
        {1, 1, 0, 1, 2},
        {0, 1, 1, 0, 2},
        {2, 1, 0, 2, 1},
    };
    for (const Case& c : cases) {
        auto e = threeModules();
        EXPECT_TRUE(e->moveModule(c.from, c.to));
        EXPECT_EQ(entries(*e), (std::vector<Entry>{
                                   {c.gain, kwxtest::kGain, 0xB0, 1},
                                   {c.volume, kwxtest::kVolume, 0xB0, 2},
                                   {c.sw, kwxtest::kSwitch, 0xB0, 3},
                                   {-2, 202, 0xB0, 4},
                               }))
            << c.from << " to " << c.to;
    }
}

TEST(EngineParamMap, RemoveTable)
{
    struct Case
    {
        int removed;
        std::vector<Entry> expected;
    };
    // The removed module's entry goes, entries of later modules drop by one, and earlier ones and
    // the header's stay as they are. Removing 1 takes volume out and turns the switch's 2 into 1.
    const Case cases[] = {
        {1, {{0, kwxtest::kGain, 0xB0, 1}, {1, kwxtest::kSwitch, 0xB0, 3}, {-2, 202, 0xB0, 4}}},
        {0, {{0, kwxtest::kVolume, 0xB0, 2}, {1, kwxtest::kSwitch, 0xB0, 3}, {-2, 202, 0xB0, 4}}},
        {2, {{0, kwxtest::kGain, 0xB0, 1}, {1, kwxtest::kVolume, 0xB0, 2}, {-2, 202, 0xB0, 4}}},
    };
    for (const Case& c : cases) {
        auto e = threeModules();
        e->deleteModule(e->module(c.removed));
        EXPECT_EQ(entries(*e), c.expected) << "removed " << c.removed;
    }
    auto e = threeModules();
    // Here -1 clears everything, the header's entry included; for enumerateParamMap it covers
    // every module but not the header.
    e->clearParamMap(e->map(), chainOf(*e), -1);
    EXPECT_TRUE(e->map().empty());
}

// Enumerating a module resets the MIDI assignments of its entries (they stay
// in place); other modules and the chain header keep theirs. Chain edits
// never enumerate an index that holds entries, so they keep every assignment.
TEST(EngineParamMap, EnumerationResetsTheEnumeratedModulesAssignments)
{
    struct Case
    {
        int position;
        std::vector<Entry> expected;
    };
    // Position 5 lies past the last module and changes nothing. The verification after each
    // enumeration must not add second entries for parameters already listed.
    const Case cases[] = {
        {-1, {{0, kwxtest::kGain, -1, -1}, {1, kwxtest::kVolume, -1, -1}, {2, kwxtest::kSwitch, -1, -1}, {-2, 202, 0xB0, 4}}},
        {1, {{0, kwxtest::kGain, 0xB0, 1}, {1, kwxtest::kVolume, -1, -1}, {2, kwxtest::kSwitch, 0xB0, 3}, {-2, 202, 0xB0, 4}}},
        {5, {{0, kwxtest::kGain, 0xB0, 1}, {1, kwxtest::kVolume, 0xB0, 2}, {2, kwxtest::kSwitch, 0xB0, 3}, {-2, 202, 0xB0, 4}}},
    };
    for (const Case& c : cases) {
        auto e = threeModules();
        e->enumerateParamMap(e->map(), chainOf(*e), c.position);
        e->verifyParamMap(e->map(), chainOf(*e));
        EXPECT_EQ(entries(*e), c.expected) << "position " << c.position;
    }
    // Inserting, moving and removing modules keep every learned assignment.
    auto e = threeModules();
    e->pendingIds = {kwxtest::kGain};
    // With N as the new module, A B C becomes A N B C, and the move makes it N B C A. Deleting
    // index 0 then removes N with its own unassigned gain entry, which leaves volume at 0, switch
    // at 1 and A's gain at 2, still in the old list order.
    e->insertModuleBefore(e->module(1), Engine::kK);
    EXPECT_TRUE(e->moveModule(0, 3));
    e->deleteModule(e->module(0));
    EXPECT_EQ(entries(*e), (std::vector<Entry>{{2, kwxtest::kGain, 0xB0, 1},
                                               {0, kwxtest::kVolume, 0xB0, 2},
                                               {1, kwxtest::kSwitch, 0xB0, 3},
                                               {-2, 202, 0xB0, 4}}));
}

TEST(EngineParamMap, OnlyEnumeratedMappableKindsGetEntries)
{
    std::vector<std::string> warnings;
    // The observer refers to the local warnings, so the previous one has to be put back before the
    // test returns. The inner block destroys the engine first, while this observer is still in
    // place.
    ulxLogObserver previous = ulxLogSetObserver([&](const ulxLogRecord& r) {
        if (r.type == ULX_LOG_WARNING)
            warnings.emplace_back(r.message);
    });
    {
        auto e = std::make_unique<Engine>();
        e->addParamModule({kwxtest::kHighId, kwxtest::kOddKind, kwxtest::kIntKnob});
        EXPECT_EQ(entries(*e), (std::vector<Entry>{{0, kwxtest::kIntKnob, -1, -1}}));
        // Learn may add them; verification reports the one of no mappable kind.
        e->createNewMidiMap(0, kwxtest::kHighId, 0xB0, 5);
        e->createNewMidiMap(0, kwxtest::kOddKind, 0xB0, 6);
        warnings.clear();
        e->verifyParamMap(e->map(), chainOf(*e));
        // kHighId draws no warning although enumeration passed it over as well. The reported entry
        // is not removed, as the count of 3 shows.
        EXPECT_EQ(warnings, (std::vector<std::string>{"Mapping 14 in module 0 is no longer mappable. Old preset?"}));
        EXPECT_EQ(e->map().size(), 3u);
        EXPECT_EQ(e->getAutoParamSubModuleName(e->map().begin()), "K");
        EXPECT_EQ(e->getAutoParameterName(e->map().begin()), "Int knob");
        EXPECT_EQ(e->getAutoParamSubModuleNumber(e->map().begin()), 0);
    }
    ulxLogSetObserver(previous);
}

TEST(EngineParamMap, EntriesOutsideTheChainAreKeptButNeverAddressed)
{
    auto e = threeModules();
    // As program bytes may carry them.
    e->map().push_back(AUTO_PARAMETER_MAP{7, kwxtest::kGain, 0xB0, 1});
    e->map().push_back(AUTO_PARAMETER_MAP{0, 5000, 0xB0, 1});
    e->map().push_back(AUTO_PARAMETER_MAP{-2, -5, 0xB0, 1});
    e->verifyParamMap(e->map(), chainOf(*e));
    EXPECT_EQ(e->map().size(), 7u);
    auto it = e->map().begin();
    std::advance(it, 4);
    EXPECT_EQ(e->getAutoParamSubModuleName(it), "");
    ++it;
    EXPECT_EQ(e->getAutoParameterName(it), "");
    int status = 0;
    int byte = 0;
    // The assignment belongs to the entry itself, so it can still be read although the parameter
    // name for 5000 came back empty.
    EXPECT_TRUE(e->getAutoParamMidiMap(it, status, byte));
    EXPECT_EQ(status, 0xB0);
    EXPECT_EQ(byte, 1);
    ++it;
    EXPECT_EQ(e->getAutoParameterName(it), "");
    // A move and a removal renumber them without touching a module.
    EXPECT_TRUE(e->moveModule(0, 2));
    // After the move the chain is B C A, so index 0 is the volume module and one entry goes: 7
    // becomes 6. Had the entry for parameter 5000 kept index 0 during the move, it would have gone
    // as well.
    e->deleteModule(e->module(0));
    EXPECT_EQ(e->map().size(), 6u);
}

TEST(EngineParamMap, MidiIndexFollowsEveryEdit)
{
    struct Case
    {
        const char* edit;
        void (*apply)(Engine&);
    };
    // Order matters for the shared chain: each edit needs the module indices it names, so the one
    // that empties the chain comes last. An edit can also act differently there. On a fresh chain
    // module 1 has a volume entry to reassign; on the shared one the inserted switch module is at
    // 1 by then, so a new entry is appended.
    const Case cases[] = {
        {"as built", [](Engine&) {}},
        {"insert at front", [](Engine& e) {
             e.pendingIds = {kwxtest::kSwitch};
             e.insertModuleBefore(e.module(0), Engine::kK);
         }},
        {"append", [](Engine& e) { e.addParamModule({kwxtest::kGain}); }},
        {"move", [](Engine& e) { EXPECT_TRUE(e.moveModule(0, 2)); }},
        {"remove", [](Engine& e) { e.deleteModule(e.module(1)); }},
        {"reassign", [](Engine& e) { e.createNewMidiMap(0, kwxtest::kGain, 0x95, 9); }},
        {"any first byte", [](Engine& e) { e.createNewMidiMap(1, kwxtest::kVolume, 0xE0, -1); }},
        {"new entry", [](Engine& e) { e.createNewMidiMap(-2, 28, 0xB0, 4); }},
        {"midi clear", [](Engine& e) { e.createNewMidiMap(2, kwxtest::kSwitch, -1, -1); }},
        {"enumerate resets", [](Engine& e) { e.enumerateParamMap(e.map(), chainOf(e), 0); }},
        {"clear all", [](Engine& e) { e.deleteCurrentModules(e.map(), chainOf(e)); }},
    };
    // Each edit on a fresh chain, and all of them one after another.
    auto together = threeModules();
    for (const Case& c : cases) {
        auto e = threeModules();
        c.apply(*e);
        EXPECT_EQ(midiIndexDiffers(*e), "") << c.edit;
        c.apply(*together);
        EXPECT_EQ(midiIndexDiffers(*together), "") << "after " << c.edit;
    }
}
