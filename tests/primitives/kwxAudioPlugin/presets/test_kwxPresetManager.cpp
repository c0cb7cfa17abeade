// The preset manager: cache and queries, the free-slot and factory-bank
// rules, bank creation, deletion, import and export.
#include "kwxLargeFiles.h"
#include "kwxPresetTestSupport.h"
#include "ulxLogCapture.h"

#include <filesystem>

using namespace kwxtest;

namespace {

// Keeps the list's own order, so comparisons also check how the manager sorted or did not sort it.
std::vector<int> idsOf(const kwxCachedNameList& l)
{
    std::vector<int> out;
    for (const CACHED_NAMES& n : l)
        out.push_back(n.id);
    return out;
}

std::vector<int> programIdsInFile(const std::string& path)
{
    const std::vector<char> bytes = readFile(path);
    std::vector<int> out;
    // Each step skips a 520-byte head plus the data length stored at offset 516: a record at 1032
    // with one data byte puts the next at 1553. An incomplete head at the end stops the walk.
    for (std::size_t pos = 1032; pos + 520 <= bytes.size(); pos += 520 + getLe32(bytes, pos + 516))
        out.push_back(getLe32(bytes, pos));
    return out;
}

} // namespace

using PresetManagerTest = PresetDirTest;

// A bank's id comes from its file name, and a bank of another version is left out of the list, so
// checkBankID refuses it as if it were absent.
TEST_F(PresetManagerTest, BankListAndTheFileNameId)
{
    putEmptyBank(0, "Zero");
    putEmptyBank(1, "One");
    putBank(5, rawBank(2, 3, "Five", {})); // header says 3: the file name wins
    putBank(7, rawBank(3, 7, "Newer", {}));
    kwxPresetManager* m = createPresetManager(0);
    EXPECT_EQ(idsOf(m->getCachedBankNames()), (std::vector<int>{0, 1, 5}));
    EXPECT_EQ(m->getCachedBankNames().back().name, "Five");
    EXPECT_EQ(m->getFirstAvailableBankID(), 0);
    EXPECT_TRUE(m->checkBankID(5));
    EXPECT_FALSE(m->checkBankID(2));
    EXPECT_FALSE(m->checkBankID(-1));
    EXPECT_FALSE(m->checkBankID(7)); // outdated version: never listed
}

TEST_F(PresetManagerTest, ProgramNamesNextPreviousAndEmptySlots)
{
    // The header says bank 3 but the file is 12.bank; the queries below find the programs under 12
    // only.
    putBank(12, rawBank(2, 3, "Twelve", {{2, "Two", {1}}, {9, "Nine", {2}}}));
    kwxPresetManager* m = createPresetManager(0);
    EXPECT_EQ(m->getPresetName(12, 9), "Nine");
    EXPECT_EQ(m->getPresetName(12, 3), "<EMPTY>");
    EXPECT_EQ(m->getPresetName(3, 2), "<EMPTY>"); // the header's id means nothing
    EXPECT_EQ(m->getPresetsInBank(12), 2);
    EXPECT_EQ(m->getPresetsInBank(40), 0);
    EXPECT_EQ(idsOf(m->getCachedPresetNames(12)), (std::vector<int>{2, 9}));

    // The search looks strictly above or below the start id, which need not be a stored program.
    // With programs 2 and 9, next from 3 is 9 and previous from 200 is 9; where no neighbour
    // exists, as for next from 9, the start id comes back.
    struct Case
    {
        int from;
        bool next;
        int expected;
    } cases[] = {{3, true, 9}, {3, false, 2}, {9, true, 9}, {2, false, 2}, {127, true, 127},
                 {0, false, 0}, {-5, true, 2}, {200, false, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(m->getPresetIDNextPrev(12, c.from, c.next), c.expected) << c.from << " " << c.next;
    EXPECT_EQ(m->getPresetIDNextPrev(1, 5, true), 5); // no such bank
}

TEST_F(PresetManagerTest, SavingTakesTheLowestFreeSlotAndKeepsOrder)
{
    putBank(0, rawBank(2, 0, "Mine", {{0, "a", {1}}, {1, "b", {2}}, {3, "d", {4}}}));
    kwxPresetManager* m = createPresetManager(0);
    const char data[] = {7, 7, 7};
    // Id -1 asks for a free slot. With 0, 1 and 3 taken the lowest is 2, and the file then holds
    // the records in id order.
    EXPECT_EQ(m->savePresetToBank("", 0, "new", -1, data, 3), 2);
    EXPECT_EQ(programIdsInFile(bankPath(0)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(m->getPresetName(0, 2), "new");
    EXPECT_EQ(m->getCachedBankNames().front().name, "Mine"); // empty bank name keeps it

    // Replacing keeps the others; a non-empty bank name renames in the same write.
    EXPECT_EQ(m->savePresetToBank("Renamed", 0, "B2", 1, data, 2), 1);
    EXPECT_EQ(m->getPresetName(0, 1), "B2");
    EXPECT_EQ(m->getCachedBankNames().front().name, "Renamed");
    kwxSafeStorage<char> s;
    ASSERT_TRUE(m->getPresetContent(0, 1, &s, nullptr));
    // Two bytes were passed this time, so the stored length shows that the new data replaced the
    // old.
    EXPECT_EQ(s.size, 2);
    EXPECT_EQ(m->getPresetsInBank(0), 4);

    // Removing with null data answers the id, even for an absent program.
    EXPECT_EQ(m->savePresetToBank("", 0, "", 3, nullptr, 0), 3);
    EXPECT_EQ(m->savePresetToBank("", 0, "", 50, nullptr, 0), 50);
    // Program 3 is gone, and removing the absent 50 left the file's other records alone.
    EXPECT_EQ(programIdsInFile(bankPath(0)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m->getPresetName(0, 3), "<EMPTY>");

    // A 200-character name is stored as its first 127 characters.
    EXPECT_EQ(m->savePresetToBank("", 0, wxString(wxUniChar('n'), 200), 5, data, 1), 5);
    EXPECT_EQ(m->getPresetName(0, 5), wxString(wxUniChar('n'), 127));
}

// A save that cannot be done answers -1, leaves the files byte for byte as they were and shows no
// message, unlike the refusal of a factory bank.
TEST_F(PresetManagerTest, FullMissingAndDamagedBanksAreNotWritten)
{
    std::vector<RawProgram> all;
    // Ids 0 to 127 are all taken, so a save with id -1 finds no slot.
    for (int i = 0; i < 128; ++i)
        all.push_back({i, "p", {static_cast<char>(i)}});
    putBank(0, rawBank(2, 0, "Full", all));
    // Version 1 is enough to make the bank unreadable, though its record is well formed.
    std::vector<char> damaged = rawBank(1, 2, "Old", {{0, "x", {1}}});
    putBank(2, damaged);
    kwxPresetManager* m = createPresetManager(0);
    const std::vector<char> before = readFile(bankPath(0));
    const char data[] = {1};
    EXPECT_EQ(m->savePresetToBank("", 0, "x", -1, data, 1), -1);
    EXPECT_EQ(readFile(bankPath(0)), before);
    EXPECT_EQ(m->savePresetToBank("", 1, "x", 0, data, 1), -1); // missing bank
    EXPECT_FALSE(std::filesystem::exists(bankPath(1)));
    EXPECT_EQ(m->savePresetToBank("", 2, "x", 0, data, 1), -1); // unreadable bank
    EXPECT_EQ(readFile(bankPath(2)), damaged);
    // 127 is the highest program id, so 128 is refused even though the bank exists.
    EXPECT_EQ(m->savePresetToBank("", 0, "x", 128, data, 1), -1); // no such program id
    EXPECT_EQ(readFile(bankPath(0)), before);
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(PresetManagerTest, FactoryBanksAreRefusedWithTheMessage)
{
    putEmptyBank(0, "Factory");
    putBank(1, rawBank(2, 1, "Factory", {{0, "keep", {1}}}));
    putEmptyBank(2, "User");
    // Writable from 2 makes banks 0 and 1 factory banks and 2 the first user bank.
    kwxPresetManager* m = createPresetManager(2);
    const std::vector<char> before = readFile(bankPath(1));
    const char data[] = {1};
    EXPECT_EQ(m->savePresetToBank("", 1, "x", 0, data, 1), -1);
    // Null data asks for a removal, which a factory bank refuses just like a save.
    EXPECT_EQ(m->savePresetToBank("", 1, "", 0, nullptr, 0), -1);
    EXPECT_EQ(m->deleteBank(1), -1);
    EXPECT_FALSE(m->maySaveToThisBank(0));
    EXPECT_TRUE(m->maySaveToThisBank(2));
    EXPECT_EQ(readFile(bankPath(1)), before);
    // One message for each refusal: two saves, one deletion and maySaveToThisBank(0). The
    // permitted bank 2 adds none.
    ASSERT_EQ(messageCount(), 4u);
    EXPECT_EQ(messages[0].text, "The bank you tried to save to is a factory bank,\nand cannot be overwritten.\n"
                                "Please save to a bank you have created yourself.");
    // Both bits of the mask must be set; other style bits are not checked.
    EXPECT_EQ(messages[0].style & 0x204, 0x204);
    // The first holder's writable-from id stays in force.
    EXPECT_EQ(createPresetManager(0), m);
    EXPECT_EQ(m->getWritableFromBankId(), 2);
    // A new bank takes an id at or above it.
    EXPECT_EQ(m->newBank(), 3);
}

TEST_F(PresetManagerTest, NewBankAndEveryIdTaken)
{
    for (int i = 0; i < 4; ++i)
        putEmptyBank(i);
    kwxPresetManager* m = createPresetManager(0);
    ASSERT_EQ(m->newBank(), 4);
    EXPECT_EQ(readFile(bankPath(4)), rawBank(2, 4, "Empty bank", {}));
    EXPECT_EQ(m->getCachedBankNames().back().name, "Empty bank");
    // These files are written directly, not through the manager, and newBank must still see that
    // all ids from 0 to 255 are taken.
    for (int i = 5; i <= 255; ++i)
        putEmptyBank(i);
    EXPECT_EQ(m->newBank(), -1);
}

TEST_F(PresetManagerTest, NewBankCreatesTheBankFolder)
{
    // SetUp created this folder; without it newBank has to make it before it can write 0.bank.
    std::filesystem::remove_all(root + "/banks");
    kwxPresetManager* m = createPresetManager(0);
    ASSERT_EQ(m->newBank(), 0);
    EXPECT_EQ(readFile(bankPath(0)), rawBank(2, 0, "Empty bank", {}));
}

// deleteBank answers the id of a bank that still exists: 0 after 5 is removed, then 1 after 0 is
// removed.
TEST_F(PresetManagerTest, DeletingBanks)
{
    putBank(0, rawBank(2, 0, "A", {}));
    putBank(1, rawBank(2, 1, "B", {}));
    putBank(5, rawBank(2, 5, "C", {{0, "p", {1}}}));
    kwxPresetManager* m = createPresetManager(0);
    EXPECT_EQ(m->deleteBank(5), 0);
    EXPECT_FALSE(std::filesystem::exists(bankPath(5)));
    EXPECT_EQ(m->deleteBank(0), 1);
    EXPECT_EQ(m->deleteBank(9), 1); // not there: nothing changes

    // The only bank left is emptied, not removed; version, id and reserved kept.
    std::vector<char> only = rawBank(2, 44, "Last", {{0, "p", {1, 2}}});
    // Byte 600 lies in the reserved area, 520 to 1031, so it must survive the emptying.
    only[600] = 0x11;
    putBank(1, only);
    // Bank 1 keeps its file and its id, but loses its programs and takes the name "Empty bank".
    // The 44 in its header stays, since the file name decides the id.
    EXPECT_EQ(m->deleteBank(1), 1);
    std::vector<char> expected = rawBank(2, 44, "Empty bank", {});
    expected[600] = 0x11;
    EXPECT_EQ(readFile(bankPath(1)), expected);
    EXPECT_EQ(m->getPresetsInBank(1), 0);
}

TEST_F(PresetManagerTest, ImportingBanks)
{
    putEmptyBank(0);
    const std::string source = root + "/foreign.bank";
    writeFile(source, rawBank(2, 77, "Foreign", {{4, "x", {1, 2}}, {1, "y", {3}}}));
    kwxPresetManager* m = createPresetManager(0);
    // Bank 0 is taken, so the import becomes bank 1, and the header id 77 is rewritten to 1 while
    // names and records are copied as they are.
    ASSERT_EQ(m->importBank(wxString::FromUTF8(source)), 1);
    EXPECT_EQ(readFile(bankPath(1)), rawBank(2, 1, "Foreign", {{4, "x", {1, 2}}, {1, "y", {3}}}));
    EXPECT_EQ(idsOf(m->getCachedPresetNames(1)), (std::vector<int>{4, 1})); // source order kept

    // Invalid sources: -1 and nothing written.
    writeFile(source, rawBank(3, 77, "Newer", {}));
    EXPECT_EQ(m->importBank(wxString::FromUTF8(source)), -1);
    // One byte short of a bank head.
    writeFile(source, std::vector<char>(1031, 0));
    EXPECT_EQ(m->importBank(wxString::FromUTF8(source)), -1);
    EXPECT_EQ(m->importBank(wxString::FromUTF8(root + "/missing.bank")), -1);
    EXPECT_FALSE(std::filesystem::exists(bankPath(2)));

    // A host's bank block is imported the same way.
    const std::vector<char> block = rawBank(2, 9, "Host", {{0, "h", {5}}});
    // The block itself is long enough; the length passed is what gets it refused.
    EXPECT_EQ(m->importBankBlock(block.data(), 1031), -1);
    // The refused imports used up no id, so this one gets 2.
    ASSERT_EQ(m->importBankBlock(block.data(), static_cast<int>(block.size())), 2);
    EXPECT_EQ(m->getPresetName(2, 0), "h");
}

TEST_F(PresetManagerTest, ExportingProgramsAndBanks)
{
    // Program 5 has a name that cannot serve as a file name, and program 6 has no data, which
    // makes it impossible to export.
    putBank(0, rawBank(2, 0, "Mine", {{5, "Lead/..", {1, 2, 3}}, {6, "Zero", {}}}));
    kwxPresetManager* m = createPresetManager(0);

    const std::string single = root + "/five.Kvgprogram";
    ASSERT_TRUE(m->exportPreset(0, 5, wxString::FromUTF8(single)));
    const std::vector<char> bytes = readFile(single);
    std::vector<char> expected;
    putLe32(expected, 1); // the file version, not the program id
    putName(expected, "Lead/..");
    putLe32(expected, 3);
    expected.insert(expected.end(), {1, 2, 3});
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(m->exportPreset(0, 6, wxString::FromUTF8(root + "/zero.x"))); // no data
    EXPECT_FALSE(m->exportPreset(0, 7, wxString::FromUTF8(root + "/none.x")));
    EXPECT_FALSE(std::filesystem::exists(root + "/zero.x"));

    std::filesystem::create_directories(root + "/out");
    // One program that fails makes the whole call answer false, yet the others are still written.
    EXPECT_FALSE(m->exportPresetsInBank(0, wxString::FromUTF8(root + "/out/"), "Kvgprogram")); // 6 has no data
    // "Lead/.." becomes "Lead_.."; with the dot before the suffix that makes three dots in a row.
    EXPECT_TRUE(std::filesystem::exists(root + "/out/05_Lead_...Kvgprogram"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/out"), {}), 1);

    const std::string copy = root + "/copy.bank";
    // A file already at the target must be replaced completely, not kept or appended to.
    writeFile(copy, {1, 2});
    ASSERT_TRUE(m->exportBank(0, wxString::FromUTF8(copy)));
    EXPECT_EQ(readFile(copy), readFile(bankPath(0)));
    EXPECT_FALSE(m->exportBank(3, wxString::FromUTF8(copy)));

    kwxSafeStorage<char> s;
    ASSERT_TRUE(m->getBankContent(0, &s));
    EXPECT_EQ(std::vector<char>(s.data, s.data + s.size), readFile(bankPath(0)));
    // The storage still holds bank 0 from the call above, so a size of 0 shows that a failed fetch
    // empties it.
    EXPECT_FALSE(m->getBankContent(3, &s));
    EXPECT_EQ(s.size, 0);
}

// Listing and fetching treat a cut record differently: its name is listed because its head is
// complete, but fetching its data fails and is logged.
TEST_F(PresetManagerTest, FetchingPrograms)
{
    std::vector<char> bank = rawBank(2, 0, "B", {{0, "zero", {}}, {1, "one", {4, 5}}, {2, "cut", {6, 7, 8}}});
    bank.pop_back(); // the last record's data is cut by the end of the file
    putBank(0, bank);
    kwxPresetManager* m = createPresetManager(0);
    EXPECT_EQ(idsOf(m->getCachedPresetNames(0)), (std::vector<int>{0, 1, 2})); // the cut record is listed

    kwxSafeStorage<char> s;
    BANK_FILE_PROGRAM_HEADER h;
    ASSERT_TRUE(m->getPresetContent(0, 1, &s, &h));
    EXPECT_EQ(std::vector<char>(s.data, s.data + s.size), (std::vector<char>{4, 5}));
    EXPECT_EQ(storage2string(h.name), "one");

    kwxSafeStorage<char> empty;
    // A program without data counts as nothing to fetch, so the answer is false even though its
    // name is listed.
    EXPECT_FALSE(m->getPresetContent(0, 0, &empty, nullptr)); // 0 data bytes
    // Started only now, so the logged error belongs to the fetch of the cut record.
    ulxLogCapture log;
    EXPECT_FALSE(m->getPresetContent(0, 2, &empty, nullptr));
    EXPECT_TRUE(log.contains("may be corrupt", ULX_LOG_ERROR));
    EXPECT_EQ(empty.size, 0);
    EXPECT_FALSE(m->getPresetContent(0, 3, &empty, nullptr));
    EXPECT_FALSE(m->getPresetContent(8, 0, &empty, nullptr));
}

// createPresetManager counts holders of one shared instance, and the instance goes away with the
// last release, whether or not the pointer is passed.
TEST_F(PresetManagerTest, HoldersShareOneInstance)
{
    putEmptyBank(0);
    kwxPresetManager* a = createPresetManager(0);
    kwxPresetManager* b = createPresetManager(5);
    EXPECT_EQ(a, b);
    EXPECT_EQ(g_iPresetManagerCounter, 2);
    releasePresetManager(a);
    EXPECT_EQ(g_pPresetManager, b);
    releasePresetManager();
    EXPECT_EQ(g_pPresetManager, nullptr);
    releasePresetManager(); // unbalanced: nothing happens
    EXPECT_EQ(g_iPresetManagerCounter, 0);
    // With the old instance gone, this is a first holder again and its writable-from id 7 counts.
    kwxPresetManager* c = createPresetManager(7);
    EXPECT_EQ(c->getWritableFromBankId(), 7);
}

// A bank far larger than any the program writes: a valid head and one
// program record whose data fills the rest of a sparse file. It is not
// listed, fetched, imported or exported, each reader logs it as it logs a
// damaged bank, and the file is left alone.
TEST_F(PresetManagerTest, ABankFarLargerThanAnyWrittenIsNotRead)
{
    putEmptyBank(0, "Zero");
    const std::string path = bankPath(3);
    // One byte over 64 MiB, and 2147483647, the largest size a signed 32-bit number can hold.
    for (const long long size : {(64LL << 20) + 1, (2LL << 30) - 1}) {
        std::vector<char> bank = rawBank(2, 3, "Huge", {{0, "big", {}}});
        ASSERT_EQ(bank.size(), 1032u + 520u);
        // Cuts off the zero data length at the end of the record head so that the next line can
        // append the real one.
        bank.resize(1032 + 516);
        // The length fits the file exactly, for 64 MiB + 1 it is 67108865 - 1552 = 67107313, so
        // the record is consistent and size alone is left as the reason to refuse.
        putLe32(bank, static_cast<std::int32_t>(size - 1032 - 520));
        putBank(3, bank);
        // Extending the file this way fills it with zeros without writing them.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
        // Taken after the file has its final size, to compare once all the readers have tried it.
        const FileStamp before = FileStamp::of(path);
        ulxLogCapture log;
        kwxPresetManager* m = createPresetManager(0);
        EXPECT_EQ(idsOf(m->getCachedBankNames()), (std::vector<int>{0})) << size;
        kwxSafeStorage<char> s;
        EXPECT_FALSE(m->getPresetContent(3, 0, &s, nullptr)) << size;
        EXPECT_FALSE(m->getBankContent(3, &s)) << size;
        EXPECT_EQ(s.size, 0) << size;
        EXPECT_EQ(m->importBank(wxString::FromUTF8(path)), -1) << size;
        EXPECT_FALSE(m->exportBank(3, wxString::FromUTF8(root + "/copy.bank"))) << size;
        EXPECT_TRUE(log.contains(("Bank " + path + " corrupt or outdated").c_str(), ULX_LOG_ERROR)) << size;
        // Bank 1 is the lowest free id, where a successful import would have gone.
        EXPECT_FALSE(std::filesystem::exists(bankPath(1))) << size;
        EXPECT_FALSE(std::filesystem::exists(root + "/copy.bank")) << size;
        EXPECT_TRUE(FileStamp::of(path) == before) << size;
        // Releasing here makes the next round build a new manager, which lists the banks again
        // with the larger file in place.
        releasePresetManager();
    }
}
