#include "kwxLargeFiles.h"
#include "kwxPref.h"
#include "kwxTestFiles.h"

#include <gtest/gtest.h>
#include <wx/colour.h>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace kwxtest;

namespace {

const std::string kFolder = "prefs";

std::int32_t le32(const Bytes& b, size_t at)
{
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= static_cast<std::uint32_t>(b[at + k]) << (8 * k);
    return static_cast<std::int32_t>(v);
}

void put32(Bytes& b, size_t at, std::int32_t value)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * k));
}

wxPanel* fakePanel(wxWindow*) { return nullptr; }

} // namespace

TEST(kwxPref, FileLayoutOfAnIntegerEntry)
{
    const wxString path = testPath(kFolder, "layout.dat");
    {
        kwxPref p(path);
        EXPECT_TRUE(p.setInt("audio samplerate", 48000));
        EXPECT_TRUE(p.saveToFile());
    }
    const Bytes b = readBytes(path);
    ASSERT_EQ(b.size(), 12u + 1692u);
    EXPECT_EQ(0, std::memcmp(b.data(), "ulxpref\0", 8));
    EXPECT_EQ(le32(b, 8), 6);
    EXPECT_EQ(le32(b, 12 + 0), 1692);
    EXPECT_EQ(le32(b, 12 + 1544), 1);          // type
    EXPECT_EQ(le32(b, 12 + 1548), 1);          // storage class
    EXPECT_EQ(le32(b, 12 + 1680), 48000);      // value
    EXPECT_EQ(le32(b, 12 + 1684), INT32_MIN);  // minimum
    EXPECT_EQ(le32(b, 12 + 1688), INT32_MAX);  // maximum
    // The key as UTF-32 big-endian: 'a' is 00 00 00 61.
    EXPECT_EQ(b[12 + 4 + 3], 'a');
    EXPECT_EQ(b[12 + 4 + 0], 0);
    EXPECT_EQ(le32(b, 12 + 4 + 4 * 16), 0) << "the key ends with a zero unit";

    kwxPref again(path);
    EXPECT_EQ(again.getInt("audio samplerate", 0), 48000);
}

TEST(kwxPref, EveryTypeSurvivesReload)
{
    const wxString path = testPath(kFolder, "all.dat");
    {
        kwxPref p(path);
        p.setInt("int", -5);
        p.setI64("i64", 1234567890123LL);
        p.setF32("f32", -5.0f);
        p.setF64("f64", 0.1);
        p.setBool("bool", true);
        p.setString("text", wxString(L"Stra\u00dfe \U0001F3B8"));
        p.setColor("colour", kwxPrefColor(1, 2, 3));
        p.registerCallback("panel", "c", "d", &fakePanel, 0, 1, "h");
        p.registerInt("transient", "", "", 9, 0, 0, 10, KWX_PREF_CLASS_TRANSIENT, "");
        EXPECT_EQ(p.getCallback("panel"), &fakePanel);
    } // saved by the destructor
    const Bytes b = readBytes(path);
    EXPECT_EQ(b.size(), 12u + 1692 + 1704 + 1692 + 1704 + 1684 + 3728 + 1684 + 1684);
    kwxPref p(path);
    EXPECT_EQ(p.getInt("int", 0), -5);
    EXPECT_EQ(p.getI64("i64", 0), 1234567890123LL);
    EXPECT_EQ(p.getF32("f32", 0), -5.0f);
    EXPECT_EQ(p.getF64("f64", 0), 0.1);
    EXPECT_TRUE(p.getBool("bool", false));
    EXPECT_EQ(p.getString("text", ""), wxString(L"Stra\u00dfe \U0001F3B8"));
    EXPECT_EQ(p.getColor("colour"), kwxPrefColor(1, 2, 3));
    EXPECT_FALSE(p.doesSettingExist("transient"));
    EXPECT_TRUE(p.doesSettingExist("panel"));
    EXPECT_EQ(p.getCallback("panel"), nullptr) << "an address is never read from a file";
    // The colour's payload bytes.
    auto* c = static_cast<kwxPrefEntryInternalColor*>(p.findEntry("colour", KWX_PREF_COLOR));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->red, 1);
    EXPECT_EQ(c->green, 2);
    EXPECT_EQ(c->blue, 3);
    EXPECT_EQ(c->zero, 0);
    EXPECT_EQ(static_cast<int>(c->storageClass), 5);
}

TEST(kwxPref, RegisterSetGetRules)
{
    kwxPref p; // in memory only
    LogCapture log;
    EXPECT_EQ(p.getInt("never", 77), 77);
    EXPECT_EQ(p.getColor("never"), kwxPrefColor(192, 30, 40));
    p.setInt("level", 15);
    EXPECT_FALSE(p.registerInt("level", "Level", "desc", 3, 0, 0, 10, 1, "hint"));
    EXPECT_EQ(p.getInt("level", 0), 10) << "the loaded value is kept, clamped to the new range";
    EXPECT_TRUE(p.registerInt("fresh", "", "", 50, 0, 0, 10, 1, ""));
    EXPECT_EQ(p.getInt("fresh", 0), 10);
    p.setInt("fresh", -3);
    EXPECT_EQ(p.getInt("fresh", 0), 0);

    // Another type under an existing key: the default, and set makes a second entry.
    p.setString("name", "abc");
    EXPECT_EQ(p.getInt("name", 4), 4);
    EXPECT_TRUE(log.contains(ULX_LOG_ERROR, "Requested preference had wrong type"));
    p.setInt("name", 8);
    EXPECT_EQ(p.getInt("name", 4), 8);
    EXPECT_EQ(p.getString("name", ""), "abc");

    p.setF32("f", -5.0f);
    EXPECT_EQ(p.getF32("f", 1.0f), -5.0f);
    p.setF32("nan", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(p.getF32("nan", 1.0f), 0.5f);
    EXPECT_TRUE(log.contains(ULX_LOG_BUG, "Number was not finite"));
    p.setF64("huge", 1e300);
    EXPECT_EQ(p.getF64("huge", 0), 1e300);
    p.setI64("limit", std::numeric_limits<long long>::max());
    EXPECT_EQ(p.getI64("limit", 0), kwxPref::kInt64Limit);
    EXPECT_FALSE(p.saveToFile());

    // Bool reads true only for the word 2006.
    p.setBool("b", true);
    auto* e = static_cast<kwxPrefEntryInternalBool*>(p.findEntry("b", KWX_PREF_BOOL));
    ASSERT_NE(e, nullptr);
    for (std::int32_t word : {1, -1, 2005, static_cast<std::int32_t>(0xD6070000u)})
    {
        int32le w = word;
        std::memcpy(&e->value, &w, 4);
        EXPECT_FALSE(p.getBool("b", true)) << word;
    }
    int32le w = 2006;
    std::memcpy(&e->value, &w, 4);
    EXPECT_TRUE(p.getBool("b", false));

    // Keys of 63 characters are kept; texts are cut to their field.
    const wxString key63(63, 'k');
    p.setInt(key63, 1);
    EXPECT_EQ(p.getInt(key63, 0), 1);
    p.setString("long", wxString(600, 'x'));
    EXPECT_EQ(p.getString("long", "").length(), 511u);
}

TEST(kwxPref, DamagedFilesAreHandled)
{
    const wxString path = testPath(kFolder, "damaged.dat");
    {
        kwxPref p(path);
        p.setInt("a", 1);
        p.setInt("b", 2);
        p.setString("c", "three");
    }
    const Bytes valid = readBytes(path);
    ASSERT_EQ(valid.size(), 12u + 1692 + 1692 + 3728);

    // Wrong version: nothing loads, registered entries stay, a later save writes version 6.
    Bytes v5 = valid;
    put32(v5, 8, 5);
    writeBytes(path, v5);
    {
        LogCapture log;
        kwxPref p;
        p.associateWithFile(path);
        p.setInt("kept", 9);
        EXPECT_TRUE(p.loadFromFile());
        EXPECT_EQ(p.getInt("kept", 0), 9);
        EXPECT_FALSE(p.doesSettingExist("a"));
        EXPECT_TRUE(log.contains(ULX_LOG_WARNING, "Preferences file wrong version"));
        EXPECT_TRUE(p.saveToFile());
    }
    EXPECT_EQ(le32(readBytes(path), 8), 6);

    // A cut last record: the complete ones before it load.
    writeBytes(path, Bytes(valid.begin(), valid.end() - 100));
    {
        kwxPref p(path);
        EXPECT_EQ(p.getInt("a", 0), 1);
        EXPECT_EQ(p.getInt("b", 0), 2);
        EXPECT_FALSE(p.doesSettingExist("c"));
        p.associateWithFile(wxString()); // do not save on destruction
    }

    // A record whose size does not fit its type is dropped; the next one still loads.
    Bytes wrongSize = valid;
    put32(wrongSize, 12, 1692 + 0);
    put32(wrongSize, 12 + 1544, KWX_PREF_BOOL); // a bool record is 1684 bytes, not 1692
    writeBytes(path, wrongSize);
    {
        kwxPref p(path);
        EXPECT_FALSE(p.doesSettingExist("a"));
        EXPECT_EQ(p.getInt("b", 0), 2);
        EXPECT_EQ(p.getString("c", ""), "three");
        p.associateWithFile(wxString());
    }

    // Sizes that cannot be true stop loading without reading past the file.
    for (std::int32_t size : {0, 3, 1679, -1, INT32_MAX}) {
        Bytes bad = valid;
        put32(bad, 12 + 1692, size);
        writeBytes(path, bad);
        kwxPref p(path);
        EXPECT_EQ(p.getInt("a", 0), 1) << size;
        EXPECT_FALSE(p.doesSettingExist("b")) << size;
        p.associateWithFile(wxString());
    }

    // A transient record found in a file is dropped; an unknown type is kept as it is.
    Bytes mixed = valid;
    put32(mixed, 12 + 1548, KWX_PREF_CLASS_TRANSIENT);
    put32(mixed, 12 + 1692 + 1544, 42);
    writeBytes(path, mixed);
    {
        kwxPref p(path);
        EXPECT_FALSE(p.doesSettingExist("a"));
        EXPECT_TRUE(p.doesSettingExist("b"));
        EXPECT_EQ(p.getInt("b", -1), -1);
        EXPECT_TRUE(p.saveToFile());
    }
    EXPECT_EQ(readBytes(path).size(), 12u + 1692 + 3728);

    // Missing file: false, empty store.
    kwxPref missing(testPath(kFolder, "none.dat"));
    EXPECT_EQ(missing.getEntryCount(), 0u);
    missing.associateWithFile(wxString());
}

// A double stored in the file as NaN, an infinity or beyond its range reads
// back inside the entry's range, whether registered or only loaded.
TEST(kwxPref, StoredDoublesStayInsideTheirRange)
{
    const wxString path = testPath(kFolder, "doubles.dat");
    {
        kwxPref p(path);
        p.registerF64("gain", "Gain", "", 2.0, 0, 1.0, 4.0, 1, "");
    }
    const Bytes valid = readBytes(path);
    ASSERT_EQ(le32(valid, 12 + 1544), KWX_PREF_F64);
    constexpr size_t kValue = 12 + 1680; // value, then maximum, then minimum
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double stored;
        double loaded;     // read back with the limits stored in the file
        double registered; // read back once registered again with the range [1, 4]
    };
    const Case cases[] = {
        {nan, 1.0, 1.0},   // counts as 0.5, below the range
        {inf, 1.0, 1.0},
        {-inf, 1.0, 1.0},
        {1e300, 4.0, 4.0},
        {-1e300, 1.0, 1.0},
        {2.5, 2.5, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Bytes b = valid;
        std::memcpy(&b[kValue], &c.stored, 8);
        writeBytes(path, b);
        kwxPref p(path);
        p.associateWithFile(wxString());
        EXPECT_EQ(p.getF64("gain", -7.0), c.loaded);
        p.registerF64("gain", "Gain", "", 2.0, 0, 1.0, 4.0, 1, "");
        EXPECT_EQ(p.getF64("gain", -7.0), c.registered);
    }
    // Limits that are not finite count as 0.5 as well: the range [0.5, 4].
    Bytes b = valid;
    std::memcpy(&b[kValue], &nan, 8);
    std::memcpy(&b[kValue + 16], &nan, 8);
    writeBytes(path, b);
    kwxPref p(path);
    p.associateWithFile(wxString());
    EXPECT_EQ(p.getF64("gain", -7.0), 0.5);
}

TEST(kwxPref, FailedSaveKeepsThePreviousFile)
{
    const wxString path = testPath(kFolder, "keep.dat");
    {
        kwxPref p(path);
        p.setInt("a", 1);
    }
    const Bytes before = readBytes(path);
    kwxPref p(testPath(kFolder, "no-such-folder/keep.dat"));
    p.setInt("a", 2);
    EXPECT_FALSE(p.saveToFile());
    p.associateWithFile(wxString());
    EXPECT_EQ(readBytes(path), before);

    const int files = filesIn(testFolder(kFolder));
    {
        kwxPref empty;
        empty.setInt("x", 1);
        EXPECT_FALSE(empty.saveToFile());
    }
    EXPECT_EQ(filesIn(testFolder(kFolder)), files) << "a store without a path never writes";
}

TEST(kwxPref, ColoursConvertFromAndToTheToolkitColour)
{
    kwxPref p;
    p.setColor("frame", wxColour(10, 20, 30));
    const wxColour back = p.getColor("frame");
    EXPECT_EQ(back.Red(), 10);
    EXPECT_EQ(back.Green(), 20);
    EXPECT_EQ(back.Blue(), 30);
    EXPECT_TRUE(p.registerColor("other", "Caption", "Description", wxColour(4, 5, 6), 0, 5, "hint"));
    EXPECT_EQ(p.getColor("other"), kwxPrefColor(4, 5, 6));
}

TEST(kwxPref, TextFieldsStayInsideTheirSize)
{
    unsigned char field[16];
    kwxPref::string2storage("abcdef", field, 16);
    EXPECT_EQ(kwxPref::storage2string(field, 16), "abc");
    EXPECT_EQ(field[15], 0);
    std::memset(field, 0x41, sizeof field); // no zero unit at all, invalid code points
    EXPECT_EQ(kwxPref::storage2string(field, 16).length(), 4u);
    EXPECT_EQ(kwxPref::storage2string(nullptr, 16), "");
}

// A store far larger than any the program saves: a valid head and entry at
// its start, then zeros up to the size (sparse). Not read: the entries in
// memory stay, one warning says why, and loading leaves the file alone.
TEST(kwxPref, AFileFarLargerThanAnySavedIsNotRead)
{
    const wxString path = testPath(kFolder, "huge.dat");
    Bytes valid;
    {
        kwxPref p(path);
        EXPECT_TRUE(p.setInt("audio samplerate", 96000));
        EXPECT_TRUE(p.saveToFile());
        p.associateWithFile(wxString());
        valid = readBytes(path);
    }
    const std::string file = std::string(path.utf8_str());
    for (const long long size : {64LL << 20, (2LL << 30) - 1}) {
        ASSERT_TRUE(makeZeroFile(file, size, true));
        {
            std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
            f.write(reinterpret_cast<const char*>(valid.data()), static_cast<std::streamsize>(valid.size()));
        }
        const FileStamp before = FileStamp::of(file);
        kwxPref p;
        p.setInt("audio samplerate", 44100);
        p.associateWithFile(path);
        LogCapture log;
        LargestAllocation::start();
        EXPECT_FALSE(p.loadFromFile()) << size;
        const size_t largest = LargestAllocation::stop();
        if (LargestAllocation::available()) {
            EXPECT_LT(largest, 1u << 20) << size;
        }
        EXPECT_EQ(p.getInt("audio samplerate", 0), 44100) << size;
        const std::string message = "Preferences file " + file + " is " + std::to_string(size) +
                                    " bytes, more than the 16777216 it may take; it is not read";
        EXPECT_TRUE(log.contains(ULX_LOG_WARNING, message)) << size;
        EXPECT_TRUE(FileStamp::of(file) == before) << size;
        p.associateWithFile(wxString()); // no save at destruction
    }
    std::filesystem::remove(file);
}
