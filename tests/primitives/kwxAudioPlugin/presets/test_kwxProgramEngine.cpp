// Programs through both engines: the bytes one engine writes load in the
// other and come back unchanged; damaged blocks leave the chain alone.
#include "kwxMessage.h"
#include "kwxProgramTestEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using kwxtest::ProgramEngine;

namespace {

// getPreset() hands out an array from new[] that the caller owns, so the bytes are copied into a
// vector and the array is freed here. Starting from null and 0 keeps a failed call harmless if it
// leaves both untouched: the vector is then empty and delete[] of null does nothing.
template <typename E>
std::vector<char> program(E& e)
{
    char* block = nullptr;
    int size = 0;
    EXPECT_TRUE(e.getPreset(&block, &size));
    std::vector<char> out(block, block + size);
    delete[] block;
    return out;
}

template <typename E>
bool load(E& e, std::vector<char> bytes)
{
    // An empty vector goes in as null with size 0. The bytes come by value because setPreset() is
    // given a writable pointer, and a test's own block must stay as it was.
    return e.setPreset(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), false);
}

// [store_a, store_b, store_a] with distinct records, levels and a MIDI map entry.
void buildRealTime(ProgramEngine<float, 0>& e)
{
    e.insertModuleLast(0);
    e.insertModuleLast(1);
    e.insertModuleLast(0);
    // At the same index the three records hold different bytes, starting at 1, 11 and 21, so
    // records swapped between modules would show.
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < e.store(i)->record.size(); ++k)
            e.store(i)->record[k] = static_cast<char>(10 * i + static_cast<int>(k) + 1);
    e.store(1)->setCurrentProcessingChannels(1);
    e.setChainHeaderLevelDb(-6.02, true, false);
    e.setChainHeaderLevelDb(3.5, false, false);
    e.createNewMidiMap(1, 114, 0xB0, 7);
}

} // namespace

TEST(ProgramEngine, EmptyEngineWritesTheSeventySixByteBlock)
{
    ProgramEngine<double, 1> e;
    const std::vector<char> bytes = program(e);
    ASSERT_EQ(bytes.size(), 76u);
    EXPECT_EQ(std::string(bytes.data(), 4), "QZ2a");
    EXPECT_EQ(bytes[4], 10);
}

TEST(ProgramEngine, RealTimeToQualityAndBackByteForByte)
{
    ProgramEngine<float, 0> realTime;
    buildRealTime(realTime);
    const std::vector<char> a = program(realTime);
    ASSERT_GT(a.size(), 76u + 3 * 40);

    ProgramEngine<double, 1> quality;
    ASSERT_TRUE(load(quality, a));
    EXPECT_EQ(quality.names(), "store_a store_b store_a ");
    EXPECT_EQ(quality.store(2)->record, realTime.store(2)->record);
    EXPECT_EQ(quality.store(1)->getCurrentProcessingChannels(), 1);
    // The level has gone through single precision on its way, so it is compared with -6.02f
    // widened to double, which is not the double -6.02.
    EXPECT_EQ(quality.getChainHeaderLevelDb(true), static_cast<double>(-6.02f));
    const std::vector<char> b = program(quality);
    EXPECT_EQ(b, a);

    ProgramEngine<float, 0> again;
    ASSERT_TRUE(load(again, b));
    EXPECT_EQ(program(again), a);
}

TEST(ProgramEngine, DamagedBlocksChangeNothing)
{
    ProgramEngine<float, 0> source;
    buildRealTime(source);
    const std::vector<char> valid = program(source);

    ProgramEngine<double, 1> e;
    ASSERT_TRUE(load(e, valid));
    const std::vector<char> before = program(e);
    std::mt19937 rng(31);
    int refused = 0;
    // Even rounds cut the block to a random shorter length. Odd rounds overwrite two bytes, each
    // among the first 80 or the last 80 of the block.
    for (int i = 0; i < 400; ++i) {
        std::vector<char> bad = valid;
        if (i % 2 == 0)
            bad.resize(rng() % bad.size());
        else
            for (int k = 0; k < 2; ++k)
                bad[rng() % 80 + (rng() % 2) * (bad.size() - 80)] = static_cast<char>(rng());
        if (bad.empty())
            continue;
        if (!load(e, bad)) {
            ++refused;
            ASSERT_EQ(program(e), before) << "iteration " << i;
        } else {
            // Some damage still leaves a loadable block. Loading the valid one again restores the
            // state that the next refused round is compared with.
            ASSERT_TRUE(load(e, valid));
        }
    }
    EXPECT_GT(refused, 100);
}

TEST(ProgramEngine, UnknownTypesAreSkippedAndNewerBlocksReset)
{
    std::vector<kwxMessageRecord> messages;
    kwxMessageSink previous = kwxSetMessageSink([&](const kwxMessageRecord& r) { messages.push_back(r); });

    kwxProgramState s;
    kwxProgramModule a, unknown, big;
    a.name = "store_a";
    a.block.assign(16, 1);
    unknown.name = "no_such_type";
    unknown.block.assign(4, 2);
    big.name = "store_b";
    big.block.assign(8 + 40, 3); // a record longer than the module's 12 bytes
    s.modules = {a, unknown, big};
    int length = 0;
    std::unique_ptr<char[]> block(kwxProgramBlock::write(s, &length));

    ProgramEngine<float, 0> e;
    ASSERT_TRUE(e.setPreset(block.get(), length, true));
    EXPECT_EQ(e.names(), "store_a store_b ");
    // store_b has index 1 since the unknown type takes no place in the chain. Its 48-byte block
    // exceeds the 8 + 12 bytes it can use, so none of the 3s arrive.
    EXPECT_EQ(e.store(1)->record, std::vector<char>(12, 0)); // defaults
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("module number 2 have been reset"), std::string::npos);
    kwxSetMessageSink(previous);
}
