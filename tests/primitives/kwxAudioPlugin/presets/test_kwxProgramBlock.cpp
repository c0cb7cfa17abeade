// The program state block: exact bytes of the writer, the whole-block checks
// of the reader.
#include "kwxPresetTestSupport.h"
#include "kwxProgramBlock.h"

#include <cstring>
#include <memory>

using namespace kwxtest;

namespace {

// Copies the bits of the float unchanged and stores them low byte first, so levels are compared
// exactly: 2.0f is 0x40000000 and becomes 00 00 00 40.
std::vector<char> floatLe(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    std::vector<char> out;
    putLe32(out, static_cast<std::int32_t>(u));
    return out;
}

// The 76-byte head written by hand.
std::vector<char> handHead(const char* tag, int version, float in, float out, bool mono, int entries)
{
    // The offsets that the damage cases rely on follow from this order: tag at 0, version at 4,
    // levels at 12 and 16, mono at 20, map count at 72. Built without the writer, the head can
    // expose a mistake that writer and reader share.
    std::vector<char> b(tag, tag + 4);
    putLe32(b, version);
    putLe32(b, 1);
    const std::vector<char> fi = floatLe(in), fo = floatLe(out);
    b.insert(b.end(), fi.begin(), fi.end());
    b.insert(b.end(), fo.begin(), fo.end());
    // Mono is stored as 2006, not as 1, and the byte comparison holds the writer to that.
    putLe32(b, mono ? 2006 : 0);
    b.insert(b.end(), 32, 0);
    putLe32(b, 1);
    b.insert(b.end(), 12, 0);
    putLe32(b, entries);
    return b;
}

// Block size and stored length are passed apart from the payload, so a test can build records
// whose lengths contradict each other or the bytes present.
void putRecord(std::vector<char>& b, const std::string& name, int blockSize, int stored,
               const std::vector<char>& payload)
{
    std::vector<char> field(32, 0);
    // A name of 32 or more characters fills the field and leaves no terminating zero, which the
    // name test uses.
    std::memcpy(field.data(), name.data(), std::min<std::size_t>(name.size(), 32));
    b.insert(b.end(), field.begin(), field.end());
    putLe32(b, blockSize);
    putLe32(b, stored);
    b.insert(b.end(), payload.begin(), payload.end());
}

std::vector<char> written(const kwxProgramState& s, const char* tag = "QZ2a")
{
    int length = -1;
    std::unique_ptr<char[]> block(kwxProgramBlock::write(s, &length, tag));
    EXPECT_NE(block, nullptr);
    return std::vector<char>(block.get(), block.get() + length);
}

kwxProgramModule module(const std::string& name, std::vector<char> block)
{
    kwxProgramModule m;
    m.name = name;
    m.block = std::move(block);
    return m;
}

} // namespace

TEST(ProgramBlock, EmptyProgramIsTheSeventySixByteHead)
{
    kwxProgramState s;
    s.inputLevelDb = -3.5f;
    s.outputLevelDb = 2.0f;
    EXPECT_EQ(kwxProgramBlock::computeSize(s), 76);
    EXPECT_EQ(written(s), handHead("QZ2a", 10, -3.5f, 2.0f, false, 0));

    s.monoProcessing = true;
    EXPECT_EQ(written(s), handHead("QZ2a", 10, -3.5f, 2.0f, true, 0));

    kwxProgramState back;
    const std::vector<char> bytes = written(s);
    ASSERT_EQ(kwxProgramBlock::read(bytes.data(), static_cast<int>(bytes.size()), back), kwxProgramBlock::kOk);
    EXPECT_EQ(back.version, 10);
    EXPECT_EQ(back.inputLevelDb, -3.5f);
    EXPECT_EQ(back.outputLevelDb, 2.0f);
    EXPECT_TRUE(back.automationMap.empty());
    EXPECT_TRUE(back.modules.empty());
}

TEST(ProgramBlock, MapAndModuleRecordsInTheirLayout)
{
    kwxProgramState s;
    s.inputLevelDb = 1.25f;
    s.automationMap = {{-1, 202, -1, -1}, {0, 114, 0xB0, 7}};
    // The first four bytes are 2006 with the low byte first (0x07D6) and the next four are zero.
    // For this payload the checks below expect isEnabled to be true and isMono false.
    std::vector<char> payloadA = {'\xD6', 0x07, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    s.modules = {module("utl_splitter_a", payloadA), module("empty", {})};

    std::vector<char> expected = handHead("QZ2a", 10, 1.25f, 0.0f, false, 2);
    for (const AUTO_PARAMETER_MAP& e : s.automationMap) {
        putLe32(expected, e.iModule);
        putLe32(expected, e.iParamId);
        putLe32(expected, e.iMidiStatus);
        putLe32(expected, e.iMidiByteA);
    }
    putRecord(expected, "utl_splitter_a", 12, 12, payloadA);
    putRecord(expected, "empty", 0, 0, {});
    const std::vector<char> bytes = written(s);
    EXPECT_EQ(bytes, expected);
    // The sum is 200: the head, two map entries, a record of 40 + 12 and a bare record head, since
    // a module without data still takes 40 bytes.
    EXPECT_EQ(bytes.size(), 76u + 2 * 16 + 40 + 12 + 40);

    kwxProgramState back;
    ASSERT_EQ(kwxProgramBlock::read(bytes.data(), static_cast<int>(bytes.size()), back), kwxProgramBlock::kOk);
    ASSERT_EQ(back.automationMap.size(), 2u);
    EXPECT_EQ(back.automationMap[1].iMidiStatus, 0xB0);
    EXPECT_EQ(back.automationMap[0].iModule, -1);
    ASSERT_EQ(back.modules.size(), 2u);
    EXPECT_EQ(back.modules[0].name, "utl_splitter_a");
    EXPECT_EQ(back.modules[0].block, payloadA);
    EXPECT_TRUE(back.modules[0].isEnabled());
    EXPECT_FALSE(back.modules[0].isMono());
    EXPECT_EQ(back.modules[1].name, "empty");
    EXPECT_TRUE(back.modules[1].block.empty());
    // Parsing and writing again reproduces the block byte for byte.
    EXPECT_EQ(written(back), bytes);
}

TEST(ProgramBlock, LevelsOfEitherPrecisionTravelAsFloat32)
{
    // The quality engine keeps its levels as doubles and writes them as float.
    const double qualityLevel = -6.02;
    kwxProgramState s;
    s.inputLevelDb = static_cast<float>(qualityLevel);
    const std::vector<char> bytes = written(s);
    kwxProgramState back;
    ASSERT_TRUE(kwxProgramBlock::succeeded(kwxProgramBlock::read(bytes.data(), 76, back)));
    // -6.02 has no exact binary form, so the value read back equals the double only after that has
    // been rounded to float as well.
    EXPECT_EQ(static_cast<double>(back.inputLevelDb), static_cast<double>(static_cast<float>(qualityLevel)));
    EXPECT_EQ(written(back), bytes);
}

TEST(ProgramBlock, NamesAreBoundedByTheirField)
{
    kwxProgramState s;
    s.modules = {module(std::string(40, 'x'), {1, 2})};
    const std::vector<char> bytes = written(s);
    // The first record starts right after the head because the map is empty, so offset 76 is the
    // start of the name field. The 40 characters are cut to 31.
    EXPECT_EQ(bytes[76 + 30], 'x');
    EXPECT_EQ(bytes[76 + 31], 0); // at most 31 characters and the terminator

    // A damaged field without a terminator reads as its 32 bytes, no more.
    std::vector<char> raw = handHead("QZ2a", 10, 0, 0, false, 0);
    // The writer keeps at most 31 characters, so a block with such a name does not come back byte
    // for byte when it is read and written again.
    putRecord(raw, std::string(32, 'n'), 2, 2, {5, 6});
    kwxProgramState back;
    ASSERT_EQ(kwxProgramBlock::read(raw.data(), static_cast<int>(raw.size()), back), kwxProgramBlock::kOk);
    EXPECT_EQ(back.modules[0].name, std::string(32, 'n'));
}

TEST(ProgramBlock, NewerEditionTagAndOlderVersionAreRead)
{
    // The writer produces QZ2a with version 10 by default, while the reader also takes this pair
    // and must hand the version on unchanged.
    std::vector<char> raw = handHead("QZ3a", 11, 0, 0, false, 0);
    std::vector<char> payload(44 + 4, 7);
    putRecord(raw, "wah", 48, 48, payload);
    kwxProgramState back;
    ASSERT_EQ(kwxProgramBlock::read(raw.data(), static_cast<int>(raw.size()), back), kwxProgramBlock::kOk);
    EXPECT_EQ(back.version, 11); // each module gets its block as type 11
    EXPECT_EQ(back.modules[0].block, payload);
}

TEST(ProgramBlock, AModuleIsGivenTheSmallerOfTheTwoLengths)
{
    std::vector<char> raw = handHead("QZ2a", 10, 0, 0, false, 0);
    putRecord(raw, "a", 3, 5, {1, 2, 3, 4, 5}); // stored longer than the block
    putRecord(raw, "b", 9, 2, {6, 7});          // block claims more than is stored
    kwxProgramState back;
    ASSERT_EQ(kwxProgramBlock::read(raw.data(), static_cast<int>(raw.size()), back), kwxProgramBlock::kOk);
    ASSERT_EQ(back.modules.size(), 2u);
    // The smaller of 3 and 5 is kept, but the reader has to step over all 5 stored bytes.
    // Advancing by 3 would look for record b two bytes too early.
    EXPECT_EQ(back.modules[0].block, (std::vector<char>{1, 2, 3}));
    EXPECT_EQ(back.modules[1].block, (std::vector<char>{6, 7}));
    // The claimed size survives although only two bytes were stored, so the shortfall can still be
    // seen after reading.
    EXPECT_EQ(back.modules[1].storedBlockSize, 9);
}

TEST(ProgramBlock, NullOrEmptyBytesAreTheEmptyProgram)
{
    kwxProgramState back;
    // Filled in beforehand so that the reset to the empty program is visible.
    back.inputLevelDb = 5;
    back.modules = {module("x", {})};
    EXPECT_EQ(kwxProgramBlock::read(nullptr, 0, back), kwxProgramBlock::kEmpty);
    EXPECT_EQ(back.inputLevelDb, 0.0f);
    EXPECT_TRUE(back.modules.empty());
    const char one = 'Q';
    EXPECT_EQ(kwxProgramBlock::read(&one, 0, back), kwxProgramBlock::kEmpty);
    back.inputLevelDb = 5;
    // A negative length is refused and leaves the state alone, whereas a length of zero clears it.
    EXPECT_EQ(kwxProgramBlock::read(&one, -1, back), kwxProgramBlock::kTooShort);
    EXPECT_EQ(back.inputLevelDb, 5.0f);
}

TEST(ProgramBlock, DamagedBlocksAreRefusedWhole)
{
    const std::vector<char> good = [] {
        std::vector<char> b = handHead("QZ2a", 10, 0, 0, false, 1);
        for (int v : {0, 114, -1, -1})
            putLe32(b, v);
        putRecord(b, "a", 4, 4, {1, 2, 3, 4});
        putRecord(b, "b", 2, 2, {5, 6});
        return b;
    }();
    // Offset of the second record: the head, one map entry and record a with 40 + 4 bytes, which
    // makes 136. The whole block has 178 bytes.
    const int recordB = 76 + 16 + 44;

    struct Case
    {
        const char* what;
        std::function<void(std::vector<char>&)> damage;
        kwxProgramBlock::Result expected;
    };
    // Fields are little-endian, so damage to the last byte of one sets its sign or makes it huge:
    // 75 for the map count, recordB + 35 for the block size, recordB + 39 for the stored length. A
    // count of 20 needs 320 bytes where 102 follow the head. With 0x7F the count is 0x7F000001,
    // and 16 times that does not fit in 32 bits. Setting recordB + 36 to 3 claims one byte more
    // than the two stored.
    const std::vector<Case> cases = {
        {"75 bytes", [](std::vector<char>& b) { b.resize(75); }, kwxProgramBlock::kTooShort},
        {"a bank's bytes", [](std::vector<char>& b) { b = rawBank(2, 0, "x", {}); }, kwxProgramBlock::kBadTag},
        {"foreign tag", [](std::vector<char>& b) { b[2] = '4'; }, kwxProgramBlock::kBadTag},
        {"version 12", [](std::vector<char>& b) { b[4] = 12; }, kwxProgramBlock::kBadVersion},
        {"version 9", [](std::vector<char>& b) { b[4] = 9; }, kwxProgramBlock::kBadVersion},
        {"negative map count", [](std::vector<char>& b) { b[75] = '\x80'; }, kwxProgramBlock::kBadMapCount},
        {"map past the end", [](std::vector<char>& b) { b[72] = 20; }, kwxProgramBlock::kBadMapCount},
        {"huge map count", [](std::vector<char>& b) { b[75] = 0x7F; }, kwxProgramBlock::kBadMapCount},
        {"record head cut", [recordB](std::vector<char>& b) { b.resize(recordB + 39); },
         kwxProgramBlock::kRecordHeadCut},
        {"negative stored length", [recordB](std::vector<char>& b) { b[recordB + 39] = '\xFF'; },
         kwxProgramBlock::kBadRecordLength},
        {"negative block size", [recordB](std::vector<char>& b) { b[recordB + 35] = '\xFF'; },
         kwxProgramBlock::kBadRecordLength},
        {"payload one byte past the end", [recordB](std::vector<char>& b) { b[recordB + 36] = 3; },
         kwxProgramBlock::kRecordOverrun},
        {"last payload cut", [](std::vector<char>& b) { b.pop_back(); }, kwxProgramBlock::kRecordOverrun},
    };
    kwxProgramState before;
    before.inputLevelDb = 9;
    before.modules = {module("kept", {1})};
    for (const Case& c : cases) {
        std::vector<char> bad = good;
        c.damage(bad);
        // A new copy for each case keeps one case from hiding what another did to the state. The
        // second record is damaged after the first has proved good, so a reader that filled the
        // state as it went would be caught.
        kwxProgramState out = before;
        EXPECT_EQ(kwxProgramBlock::read(bad.data(), static_cast<int>(bad.size()), out), c.expected) << c.what;
        EXPECT_EQ(out.inputLevelDb, 9.0f) << c.what;
        ASSERT_EQ(out.modules.size(), 1u) << c.what;
        EXPECT_EQ(out.modules[0].name, "kept") << c.what;
    }
    // The undamaged block must still be read, which shows that the refusals above come from the
    // damage alone.
    kwxProgramState out;
    EXPECT_EQ(kwxProgramBlock::read(good.data(), static_cast<int>(good.size()), out), kwxProgramBlock::kOk);
    EXPECT_EQ(out.modules.size(), 2u);
}

TEST(ProgramBlock, TheEngineDecidesWhichTagsItReads)
{
    const std::vector<char> b = handHead("ZZ9a", 10, 0, 0, false, 0);
    kwxProgramState out;
    // The same bytes are read twice: the default check refuses the tag, and the predicate passed
    // as the last argument accepts it. The predicate must compare four bytes, since the tag in the
    // block has no terminator.
    EXPECT_EQ(kwxProgramBlock::read(b.data(), 76, out), kwxProgramBlock::kBadTag);
    EXPECT_EQ(kwxProgramBlock::read(b.data(), 76, out, [](const char* t) { return std::memcmp(t, "ZZ9a", 4) == 0; }),
              kwxProgramBlock::kOk);
    EXPECT_TRUE(kwxProgramBlock::isAcceptableTag("QZ2a"));
    EXPECT_TRUE(kwxProgramBlock::isAcceptableTag("QZ3a"));
    EXPECT_FALSE(kwxProgramBlock::isAcceptableTag("QZ4a"));
}
