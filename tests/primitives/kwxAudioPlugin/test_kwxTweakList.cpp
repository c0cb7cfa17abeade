/*
 * Tests small helpers around modules: the list of entries for a tweak panel, copies between blocks
 * and fixed-size records, allocation that answers null when memory runs out, and the lookup from a
 * window to the object bound to it. The list test adds entries through the addTweak() overloads,
 * moving the column counter in between, and compares the result with a table. Many of the objects
 * are plain memory whose address alone matters, so no real dialog or engine is needed.
 */
#include "kwxModuleAllocator.h"
#include "kwxRecordCopy.h"
#include "kwxTweakList.h"

#include "kwxTubeSet.h"
#include "kwxcGenfilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

struct Probe
{
    const char* label;
    int type, column, x, y, argument, instances;
    const char* picture;
    const void* record;
    const void* processor;
};

// record2 is expected to be null whatever the overload. The trace puts the label into a failure
// message, since the comparison runs in a loop.
void expectEntry(const TWEAK_PARAM& e, const Probe& p)
{
    SCOPED_TRACE(p.label);
    EXPECT_EQ(e.label, p.label);
    EXPECT_EQ(e.type, p.type);
    EXPECT_EQ(e.column, p.column);
    EXPECT_EQ(e.x, p.x);
    EXPECT_EQ(e.y, p.y);
    EXPECT_EQ(e.argument, p.argument);
    EXPECT_EQ(e.instances, p.instances);
    EXPECT_EQ(e.picture, p.picture);
    EXPECT_EQ(e.record, p.record);
    EXPECT_EQ(e.processor, p.processor);
    EXPECT_EQ(e.record2, nullptr);
}

} // namespace

TEST(kwxTweakList, EveryOverloadWritesItsEntry)
{
    TUBE_SET triode, pentode;
    std::memset(static_cast<void*>(&triode), 0, sizeof triode);
    std::memset(static_cast<void*>(&pentode), 0, sizeof pentode);
    // The configuration decides the picture: 2 gives tweak_pentode.png, while the zeroed triode
    // gives tweak_tube_v2.png.
    pentode.configuration = 2;
    GENFILTER_SET filterSet;
    kwxcGenfilter<float, 0> floatFilters[2] = {{1, 44100.0f}, {1, 44100.0f}};
    kwxcGenfilter<double, 1> doubleFilter{1, 44100.0};
    alignas(8) char tonestack[8], rectifier[8], transformer[8], signalIO[8];
    float32le feedback;
    // The interfaces are only stored, never called.
    auto* stage = reinterpret_cast<II_kwxcTube*>(&triode);
    auto* supply = reinterpret_cast<II_kwxcPowerSupply*>(rectifier);
    auto* bank = reinterpret_cast<II_kwxcSignalIO*>(signalIO);

    kwxTweakList list;
    // The last number becomes the entry's argument, here 0 and then 3.
    list.addTweak(&triode, "Triode", stage, 7, 0);
    list.addTweak(&pentode, "Output stage", stage, 0, 3);
    // The module moves the column on itself; addTweak() stamps an entry with the current value and
    // does not raise it.
    ++list.tweakColumn;
    list.addTweak(reinterpret_cast<TONESTACK_SET*>(tonestack), "Tonestack", 4, -1, -1);
    // A picture without a record. It has an empty label and is the one entry with a place of its
    // own, 120 and 80, where the others get -1.
    list.addTweak(std::string("tweak_arrow_right.png"), nullptr, 120, 80);
    ++list.tweakColumn;
    // The filter count becomes instances, so the pair gives 2 and the single double filter 1.
    list.addTweak(&filterSet, floatFilters, 2, "Color", 0x2000a);
    list.addTweak(&filterSet, &doubleFilter, 1, "Character", 0);
    // From here on the entries go to column -1, although the counter stands at 2.
    list.addTweak(reinterpret_cast<RECTIFIER_SET*>(rectifier), supply);
    list.addTweak(reinterpret_cast<TRANSFORMER_SET*>(transformer));
    list.addTweak(&feedback);
    list.addTweak(reinterpret_cast<SIGNALIO_SET*>(signalIO), bank);

    const Probe expected[] = {
        {"Triode", 15, 0, -1, -1, 0, 1, "tweak_tube_v2.png", &triode, stage},
        {"Output stage", 15, 0, -1, -1, 3, 1, "tweak_pentode.png", &pentode, stage},
        {"Tonestack", 16, 1, -1, -1, 4, 0, "tweak_tonestack.png", tonestack, nullptr},
        {"", 11, 1, 120, 80, 0, 0, "tweak_arrow_right.png", nullptr, nullptr},
        {"Color", 1, 2, -1, -1, 0x2000a, 2, "tweak_genfilter.png", &filterSet, floatFilters},
        {"Character", 22, 2, -1, -1, 0, 1, "tweak_genfilter.png", &filterSet, &doubleFilter},
        {"Power supply", 14, -1, -1, -1, 0, 1, "tweak_rectifier.png", rectifier, supply},
        {"Output transformer", 18, -1, -1, -1, 0, 0, "tweak_transformer.png", transformer, nullptr},
        {"Feedback loop (NFB)", 19, -1, -1, -1, 0, 0, "tweak_nfb.png", &feedback, nullptr},
        {"Signal input / output", 24, -1, -1, -1, 0, 1, "tweak_signalio.png", signalIO, bank},
    };
    // Fatal on a mismatch, because the loop below indexes both by the same k.
    ASSERT_EQ(list.entries.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k)
        expectEntry(list.entries[k], expected[k]);
    // The top row leaves the column counter where the module put it.
    EXPECT_EQ(list.tweakColumn, 2);

    list.clear();
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(list.tweakColumn, 0);
}

namespace {
struct Record
{
    char bytes[12];
};
} // namespace

TEST(kwxRecordCopy, BlocksOfEveryLength)
{
    const char block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case
    {
        int size;
        int copied;
    } cases[] = {{16, 12}, {12, 12}, {5, 5}, {0, 0}, {-3, 0}};
    // The copy takes the smaller of block and record, and a negative size counts as 0. The filler
    // 0x55 does not occur in the block, so an overwritten byte shows: size 5 changes bytes 0 to 4
    // and leaves 5 to 11.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Record r;
        std::memset(r.bytes, 0x55, sizeof r.bytes);
        kwxCopyIntoRecord(r, block, c.size);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(r.bytes[i], i < c.copied ? block[i] : 0x55);
    }
    Record r;
    std::memset(r.bytes, 0x55, sizeof r.bytes);
    // A null source leaves the record alone even with a full size.
    kwxCopyIntoRecord(r, nullptr, 12);
    EXPECT_EQ(r.bytes[0], 0x55);

    std::memcpy(r.bytes, block, sizeof r.bytes);
    // The caller owns the copy, which is freed with delete[].
    std::unique_ptr<char[]> copy(kwxCopyOfRecord(r));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy.get(), block, sizeof r.bytes), 0);
}

namespace {
struct Built
{
    explicit Built(II_miscModuleEngine* e) : engine(e) {}
    II_miscModuleEngine* engine;
};
struct FailsInside
{
    // Throws from within construction, so the allocator has to catch it and answer null rather
    // than let it through.
    explicit FailsInside(II_miscModuleEngine*) { throw std::bad_alloc(); }
};
} // namespace

TEST(kwxModuleAllocator, NullWhenConstructionRunsOutOfMemory)
{
    // A made-up address that is passed through and compared, never dereferenced.
    auto* engine = reinterpret_cast<II_miscModuleEngine*>(0x1000);
    std::unique_ptr<Built> b(kwxNewModule<Built>(engine));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->engine, engine);
    EXPECT_EQ(kwxNewModule<FailsInside>(engine), nullptr);
}

TEST(kwxWindowBinding, AWindowFindsItsNewestLiveBinding)
{
    int windowA = 0, windowB = 0, coreA = 0, coreB = 0, coreC = 0;
    EXPECT_EQ(kwxWindowBinding::find(&windowA), nullptr);
    EXPECT_EQ(kwxWindowBinding::find(nullptr), nullptr);
    {
        // A binding lasts as long as its object. The inner block adds a second one for windowA,
        // which hides the first until it is destroyed; then coreA is found again.
        kwxWindowBinding a(&windowA, &coreA);
        kwxWindowBinding b(&windowB, &coreB);
        EXPECT_EQ(kwxWindowBinding::find(&windowA), &coreA);
        EXPECT_EQ(kwxWindowBinding::find(&windowB), &coreB);
        {
            kwxWindowBinding again(&windowA, &coreC);
            EXPECT_EQ(kwxWindowBinding::find(&windowA), &coreC);
        }
        EXPECT_EQ(kwxWindowBinding::find(&windowA), &coreA);
    }
    EXPECT_EQ(kwxWindowBinding::find(&windowA), nullptr);
    EXPECT_EQ(kwxWindowBinding::find(&windowB), nullptr);

    // The overview's list by its dialog.
    kwxTweakList list;
    // Serves as a lookup key only; there is no dialog behind the address.
    auto* dialog = static_cast<tweakModuleDialog*>(static_cast<void*>(&windowA));
    EXPECT_EQ(kwxTweakListOf(dialog), nullptr);
    {
        kwxTweakListBinding binding(dialog, list);
        EXPECT_EQ(kwxTweakListOf(dialog), &list);
    }
    EXPECT_EQ(kwxTweakListOf(dialog), nullptr);
}
