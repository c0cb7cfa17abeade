// The per-message index of MIDI assignments against a plain walk of the map:
// the same entries, in the same order, for every message.
#include "kwxMidiLookup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What a message matches when the map is walked entry by entry.
std::vector<AUTO_PARAMETER_MAP> walk(const kwxAutoParamList& map, unsigned char status, unsigned char data1)
{
    std::vector<AUTO_PARAMETER_MAP> out;
    const int type = status & 0xF0;
    for (const AUTO_PARAMETER_MAP& e : map) {
        if (e.iMidiStatus != type)
            continue;
        if (e.iMidiByteA != -1 && e.iMidiByteA != static_cast<int>(data1))
            continue;
        out.push_back(e);
    }
    return out;
}

std::vector<AUTO_PARAMETER_MAP> lookup(const kwxMidiLookup& table, unsigned char status, unsigned char data1)
{
    std::vector<AUTO_PARAMETER_MAP> out;
    table.forEachMatch(status, data1, [&](const AUTO_PARAMETER_MAP& e) { out.push_back(e); });
    return out;
}

bool same(const std::vector<AUTO_PARAMETER_MAP>& a, const std::vector<AUTO_PARAMETER_MAP>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].iModule != b[i].iModule || a[i].iParamId != b[i].iParamId || a[i].iMidiStatus != b[i].iMidiStatus ||
            a[i].iMidiByteA != b[i].iMidiByteA)
            return false;
    return true;
}

// A map like a stored program's: unassigned entries, notes, controllers, a
// program-change entry, any-byte entries between specific ones, a duplicate,
// and odd values that no message can match.
kwxAutoParamList sampleMap()
{
    return kwxAutoParamList{
        {0, 1, -1, -1},     {0, 2, 0xB0, 7},    {1, 3, 0x90, 60},   {1, 4, 0xE0, -1},  {2, 5, 0xB0, -1},
        {2, 6, 0xB0, 7},    {-2, 202, 0xB0, 11}, {3, 7, 0xC0, -1},  {3, 8, 0xC0, 5},   {4, 9, 0xB0, 7},
        {5, 10, 0xB5, 7},   {5, 11, 0x100, 7},  {5, 12, 0xB0, 300}, {5, 13, 0xB0, -2}, {6, 14, 0x00, 3},
        {6, 15, 0xF0, 200}, {7, 16, 0x80, 127}, {7, 17, -1, 7},
    };
}

} // namespace

TEST(MidiLookup, AgreesWithTheWalkOnEveryMessage)
{
    const kwxAutoParamList map = sampleMap();
    kwxMidiLookup table;
    table.rebuild(map);
    for (int status = 0; status < 256; ++status)
        for (int data1 = 0; data1 < 256; ++data1) {
            const auto s = static_cast<unsigned char>(status);
            const auto d = static_cast<unsigned char>(data1);
            ASSERT_TRUE(same(lookup(table, s, d), walk(map, s, d))) << status << " " << data1;
        }
}

TEST(MidiLookup, NamedMessages)
{
    const kwxAutoParamList map = sampleMap();
    kwxMidiLookup table;
    table.rebuild(map);
    struct Case
    {
        const char* what;
        unsigned char status;
        unsigned char data1;
        std::vector<int> params; // parameter ids of the matches, in order
    };
    const Case cases[] = {
        {"assigned controller, any-byte entry between", 0xB0, 7, {2, 5, 6, 9}},
        {"channel bits dropped", 0xBF, 7, {2, 5, 6, 9}},
        {"controller matched only by any-byte entry", 0xB3, 8, {5}},
        {"header controller", 0xB0, 11, {5, 202}},
        {"assigned note", 0x97, 60, {3}},
        {"note not assigned", 0x90, 61, {}},
        {"note-off at the top byte", 0x80, 127, {16}},
        {"program change", 0xC2, 5, {7, 8}},
        {"pitch bend, any byte", 0xE0, 99, {4}},
        {"unassigned type", 0xA0, 7, {}},
        {"data byte above 127", 0xF0, 200, {15}},
        {"type zero", 0x05, 3, {14}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        table.forEachMatch(c.status, c.data1, [&](const AUTO_PARAMETER_MAP& e) { got.push_back(e.iParamId); });
        EXPECT_EQ(got, c.params) << c.what;
        EXPECT_TRUE(same(lookup(table, c.status, c.data1), walk(map, c.status, c.data1))) << c.what;
    }
    // Only entries a message can reach are kept.
    EXPECT_EQ(table.assignedEntries(), 12u);
}

TEST(MidiLookup, RebuildFollowsTheMap)
{
    kwxMidiLookup table;
    EXPECT_TRUE(lookup(table, 0xB0, 7).empty()); // usable before the first build
    kwxAutoParamList map{{0, 1, 0xB0, 7}};
    table.rebuild(map);
    EXPECT_EQ(lookup(table, 0xB0, 7).size(), 1u);
    map.front().iMidiByteA = 8;
    map.push_back({0, 2, 0xB0, -1});
    table.rebuild(map);
    EXPECT_TRUE(same(lookup(table, 0xB0, 7), walk(map, 0xB0, 7)));
    EXPECT_TRUE(same(lookup(table, 0xB0, 8), walk(map, 0xB0, 8)));
    EXPECT_EQ(lookup(table, 0xB0, 8).size(), 2u);
    map.clear();
    table.rebuild(map);
    EXPECT_TRUE(lookup(table, 0xB0, 8).empty());
    EXPECT_EQ(table.assignedEntries(), 0u);
}
