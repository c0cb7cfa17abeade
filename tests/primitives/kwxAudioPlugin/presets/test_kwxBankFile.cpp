// Bank files and single-program files: layouts, names, limits and checks.
#include "kwxPresetTestSupport.h"
#include "ulxLogCapture.h"

#include <filesystem>

using namespace kwxtest;

using BankFileTest = PresetDirTest;

// Of 200 characters 127 survive the round trip, because the last of the 128 units is kept for the
// terminator.
TEST(BankNames, FieldsHoldAtMost127Characters)
{
    unsigned char field[512];
    const wxString longName(wxUniChar('a'), 200);
    string2storage(longName, field);
    EXPECT_EQ(storage2string(field), wxString(wxUniChar('a'), 127));
    // Bytes 508 to 511 are unit 127, the terminator.
    for (int i = 508; i < 512; ++i)
        EXPECT_EQ(field[i], 0);
    EXPECT_EQ(field[3], 'a');
    EXPECT_EQ(field[0], 0); // big-endian units

    // The field still holds the long name here, so this also shows that storing a short name
    // clears the rest of the field.
    string2storage(wxString(), field);
    for (unsigned char c : field)
        ASSERT_EQ(c, 0);
    EXPECT_EQ(storage2string(field), wxString());
    EXPECT_EQ(storage2string(nullptr), wxString());

    // The euro sign is U+20AC, stored as 00 00 20 AC, so this name needs more than the low byte of
    // a unit.
    const wxString accented = wxString::FromUTF8("Cr\xC3\xA8me \xE2\x82\xAC");
    string2storage(accented, field);
    EXPECT_EQ(storage2string(field), accented);

    // A damaged field: no terminator, and a unit that is no character.
    std::memset(field, 0x41, sizeof field);
    // The first unit is now 0x7F414141 and the others 0x41414141, all beyond the last Unicode
    // character 0x10FFFF and none zero. Reading must stop at the field's end after 128 units and
    // put U+FFFD for a bad one.
    field[0] = 0x7F;
    const wxString damaged = storage2string(field);
    EXPECT_EQ(damaged.length(), 128u);
    EXPECT_EQ(damaged[0], wxUniChar(0xFFFD));
}

// Slashes, backslashes and control characters become underscores, and so does each dot in a
// leading run. Dots further in stay, as in "v1.2".
TEST(BankNames, ExportNamesAreSafeFileNames)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Clean Lead", "Clean Lead"},   {"a/b\\c", "a_b_c"},   {"..hidden", "__hidden"},
        {".x.y", "_x.y"},               {"tab\there", "tab_here"}, {"..", "__"},
        {"", ""},                       {"v1.2", "v1.2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxSanitizeExportName(c.in), wxString(c.out)) << c.in;
    // The id is padded to two digits. "../evil/name" turns into "___evil_name", which with the
    // "05_" before it makes four underscores in a row, and the result stays inside /tmp/x/.
    EXPECT_EQ(kwxPresetManager::composeExportName("/tmp/x/", 5, "../evil/name", "Kvgprogram"),
              "/tmp/x/05____evil_name.Kvgprogram");
}

// Unlike export names, bank file names carry the id without padding, from 0 to 255.
TEST(BankFile, PathOfABank)
{
    EXPECT_EQ(kwxBankFile::composeFileName("/data/shared", 7), "/data/shared/banks/7.bank");
    EXPECT_EQ(kwxBankFile::composeFileName("/s", 0), "/s/banks/0.bank");
    EXPECT_EQ(kwxBankFile::composeFileName("/s", 255), "/s/banks/255.bank");
}

// A null program list saves the head alone: 4 + 4 + 512 + 512 = 1032 bytes.
TEST_F(BankFileTest, EmptyBankIsExactly1032Bytes)
{
    const BANK_FILE_HEADER h = kwxBankFile::makeHeader(4, "Empty bank");
    ASSERT_TRUE(kwxBankFile::save(wxString::FromUTF8(bankPath(4)), h, nullptr));
    const std::vector<char> bytes = readFile(bankPath(4));
    EXPECT_EQ(bytes, rawBank(2, 4, "Empty bank", {}));
    EXPECT_EQ(bytes.size(), 1032u);

    BANK_FILE_HEADER back;
    kwxProgramList programs;
    // A stale entry in the list shows that load empties it before filling it.
    programs.push_back({});
    EXPECT_TRUE(kwxBankFile::load(wxString::FromUTF8(bankPath(4)), &back, &programs));
    EXPECT_TRUE(programs.empty());
    EXPECT_EQ(storage2string(back.name), "Empty bank");
}

// A bank in the shared directory that is a link to a file elsewhere (banks
// kept in a synchronised folder): saving rewrites the file it names and the
// link stays; a link to a device is refused and the device left alone.
TEST_F(BankFileTest, LinkedBankIsRewrittenThroughItsLink)
{
    namespace fs = std::filesystem;
    // Two levels up from banks/4.bank is the test's root, so the target lies outside the banks
    // folder but is still removed with the root.
    const fs::path elsewhere = fs::path(bankPath(4)).parent_path().parent_path() / "synced";
    fs::create_directories(elsewhere);
    const fs::path real = elsewhere / "4.bank";
    ASSERT_TRUE(kwxBankFile::save(wxString::FromUTF8(real.string()), kwxBankFile::makeHeader(4, "Old"), nullptr));
    fs::remove(bankPath(4));
    fs::create_symlink(real, bankPath(4));
    kwxProgramList programs;
    GENERIC_NATIVE_PROGRAM p;
    // The header is a plain block of bytes; zeroing it gives the unset name field a known value in
    // the file.
    std::memset(&p.header, 0, sizeof p.header);
    p.header.programId = 3;
    p.data = {7, 8};
    programs.push_back(p);
    ASSERT_TRUE(kwxBankFile::save(wxString::FromUTF8(bankPath(4)), kwxBankFile::makeHeader(4, "New"), &programs));
    // Saving by replacing the path with a new file would turn the link into a regular file, which
    // these two checks would catch.
    EXPECT_TRUE(fs::is_symlink(bankPath(4)));
    EXPECT_EQ(fs::read_symlink(bankPath(4)), real);
    // The size is read from the target itself: head 1032, record head 520 and two data bytes.
    EXPECT_EQ(readFile(real.string()).size(), 1032u + 520 + 2);
    BANK_FILE_HEADER back;
    kwxProgramList read;
    ASSERT_TRUE(kwxBankFile::load(wxString::FromUTF8(bankPath(4)), &back, &read));
    EXPECT_EQ(storage2string(back.name), "New");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().data, p.data);

    fs::remove(bankPath(4));
    fs::create_symlink("/dev/null", bankPath(4));
    EXPECT_FALSE(kwxBankFile::save(wxString::FromUTF8(bankPath(4)), kwxBankFile::makeHeader(4, "X"), &programs));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(bankPath(4)));
}

// Checks each field at its byte offset, then that parsing and serializing again gives the same
// bytes.
TEST_F(BankFileTest, RecordLayoutAndRoundTrip)
{
    BANK_FILE_HEADER h = kwxBankFile::makeHeader(3, "Mine");
    h.reserved[17] = 0x5A; // carried unchanged
    kwxProgramList programs;
    GENERIC_NATIVE_PROGRAM p;
    std::memset(&p.header, 0, sizeof p.header);
    p.header.programId = 9;
    string2storage(wxString(wxUniChar('z'), 200), p.header.name);
    p.data = {1, 2, 3};
    programs.push_back(p);
    const std::vector<char> bytes = kwxBankFile::serialize(h, &programs);
    ASSERT_EQ(bytes.size(), 1032u + 520 + 3);
    EXPECT_EQ(getLe32(bytes, 0), 2);
    EXPECT_EQ(getLe32(bytes, 4), 3);
    // The reserved area starts at 4 + 4 + 512 = 520.
    EXPECT_EQ(bytes[520 + 17], 0x5A);
    EXPECT_EQ(getLe32(bytes, 1032), 9);
    // The first record starts at 1032 with its 4-byte id; the name follows, with each ASCII
    // character in the last byte of its unit.
    EXPECT_EQ(bytes[1032 + 4 + 3], 'z');
    EXPECT_EQ(bytes[1032 + 4 + 4 * 126 + 3], 'z');
    EXPECT_EQ(bytes[1032 + 4 + 4 * 127 + 3], 0); // the 128th unit stays zero
    // The data length sits 4 + 512 = 516 bytes into the record, and the data begins at 520.
    EXPECT_EQ(getLe32(bytes, 1032 + 516), 3);
    EXPECT_EQ(bytes[1032 + 520 + 2], 3);

    BANK_FILE_HEADER back;
    kwxProgramList read;
    ASSERT_TRUE(kwxBankFile::parse(bytes.data(), bytes.size(), "mem", &back, &read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(storage2string(read.front().header.name).length(), 127u);
    EXPECT_EQ(read.front().data, p.data);
    // Comparing whole images also covers the reserved byte 0x5A and the cut name.
    EXPECT_EQ(kwxBankFile::serialize(back, &read), bytes);
}

TEST_F(BankFileTest, HeadersThatAreRefused)
{
    ulxLogCapture log;
    // The versions just below and just above the current 2 are both refused.
    for (int version : {1, 3}) {
        putBank(1, rawBank(version, 1, "Old", {}));
        BANK_FILE_HEADER h;
        EXPECT_FALSE(kwxBankFile::load(wxString::FromUTF8(bankPath(1)), &h, nullptr)) << version;
    }
    EXPECT_TRUE(log.contains("corrupt or outdated", ULX_LOG_ERROR));
    std::vector<char> shortBank = rawBank(2, 1, "Short", {});
    // Leaves 1031 bytes, one short of a full head.
    shortBank.pop_back();
    putBank(1, shortBank);
    BANK_FILE_HEADER h;
    EXPECT_FALSE(kwxBankFile::load(wxString::FromUTF8(bankPath(1)), &h, nullptr));

    // Missing: false, header untouched, no error.
    log.clear();
    // The fill pattern shows whether load writes to the header when there is no file.
    std::memset(&h, 0x33, sizeof h);
    EXPECT_FALSE(kwxBankFile::load(wxString::FromUTF8(bankPath(99)), &h, nullptr));
    EXPECT_EQ(h.name[0], 0x33);
    EXPECT_FALSE(log.contains("corrupt", ULX_LOG_ERROR));
}

// A damaged record does not fail the bank: parse still answers true and returns the records before
// it. Only bad or cut data is logged; a file that ends inside a record head just ends the list.
TEST_F(BankFileTest, DamagedRecordsEndTheBankKeepingEarlierOnes)
{
    const std::vector<char> two = rawBank(2, 0, "B", {{0, "a", {1, 2}}, {1, "b", {3, 4, 5}}});
    struct Case
    {
        const char* what;
        std::vector<char> bytes;
        std::size_t programs;
        bool corruptLogged;
    };
    std::vector<char> negative = two;
    // The first record takes 520 + 2 = 522 bytes, so the second one's length field is at 1032 +
    // 522 + 516. Offset 3 is its high byte, and 0x80 there makes the length negative.
    negative[1032 + 522 + 516 + 3] = '\x80';
    std::vector<char> huge = two;
    // Setting the third byte turns the length 5 into 0x7F0005, more than 8 million bytes in a file
    // of about 2 thousand.
    huge[1032 + 522 + 516 + 2] = 0x7F;
    const std::vector<Case> cases = {
        {"intact", two, 2, false},
        {"ends inside a record head", std::vector<char>(two.begin(), two.begin() + 1032 + 522 + 300), 1, false},
        {"ends inside a record's data", std::vector<char>(two.begin(), two.end() - 1), 1, true},
        {"negative data length", negative, 1, true},
        {"data length beyond the file", huge, 1, true},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps an earlier case's error from counting here.
        ulxLogCapture log;
        BANK_FILE_HEADER h;
        kwxProgramList programs;
        const std::vector<char>& bytes = c.bytes;
        ASSERT_TRUE(kwxBankFile::parse(bytes.data(), bytes.size(), "mem", &h, &programs)) << c.what;
        EXPECT_EQ(programs.size(), c.programs) << c.what;
        EXPECT_EQ(log.contains("may be corrupt", ULX_LOG_ERROR), c.corruptLogged) << c.what;
    }
}

TEST_F(BankFileTest, AtMost128RecordsAreRead)
{
    std::vector<RawProgram> many;
    // Ids run down from 129, so the 128th record has id 129 - 127 = 2. The limit counts records,
    // not ids: 129 and 128 are read as well.
    for (int i = 0; i < 130; ++i)
        many.push_back({129 - i, "p" + std::to_string(i), {static_cast<char>(i)}});
    putBank(0, rawBank(2, 0, "Big", many));
    BANK_FILE_HEADER h;
    kwxProgramList programs;
    ASSERT_TRUE(kwxBankFile::load(wxString::FromUTF8(bankPath(0)), &h, &programs));
    ASSERT_EQ(programs.size(), 128u);
    EXPECT_EQ(programs.back().header.programId.getNative(), 2);
}

// A block needs a full head of 1032 bytes and version 2; null and negative lengths are refused
// too.
TEST(BankBlock, HostBankBlocksAreChecked)
{
    ulxLogCapture log;
    std::vector<char> bank = rawBank(2, 0, "x", {});
    EXPECT_FALSE(kwxBankFile::checkBankBlock(bank.data(), 1031));
    EXPECT_TRUE(log.contains("setBank data is less than header of bank", ULX_LOG_ERROR));
    EXPECT_TRUE(kwxBankFile::checkBankBlock(bank.data(), 1032));
    EXPECT_FALSE(kwxBankFile::checkBankBlock(nullptr, 1032));
    EXPECT_FALSE(kwxBankFile::checkBankBlock(bank.data(), -1)); // a negative length is no bank
    // The low byte of the version field, which turns 2 into 1.
    bank[0] = 1;
    EXPECT_FALSE(kwxBankFile::checkBankBlock(bank.data(), 1032));
    EXPECT_TRUE(log.contains("setBank data version (1) is not current version (2)", ULX_LOG_ERROR));
}

// A program file has the same 520-byte head as a bank record, but its first number is the file
// version 1 in place of the program id.
TEST_F(BankFileTest, SingleProgramFiles)
{
    unsigned char name[512];
    string2storage("Solo", name);
    const std::string path = root + "/solo.Kvgprogram";
    ASSERT_TRUE(kwxBankFile::writeProgramFile(wxString::FromUTF8(path), name, "\x01\x02\x03", 3));
    const std::vector<char> bytes = readFile(path);
    std::vector<char> expected;
    putLe32(expected, 1);
    putName(expected, "Solo");
    putLe32(expected, 3);
    expected.insert(expected.end(), {1, 2, 3});
    EXPECT_EQ(bytes, expected);

    BANK_FILE_PROGRAM_HEADER h;
    std::vector<char> data;
    EXPECT_EQ(kwxBankFile::readProgramFile(wxString::FromUTF8(path), &h, &data), kwxBankFile::kProgramFileOk);
    EXPECT_EQ(data, (std::vector<char>{1, 2, 3}));
    EXPECT_EQ(storage2string(h.name), "Solo");

    struct Case
    {
        const char* what;
        std::vector<char> bytes;
        kwxBankFile::ProgramFileStatus expected;
    };
    std::vector<char> version2 = expected;
    version2[0] = 2;
    std::vector<char> zero = expected;
    // The length field starts at 516 and held 3, so clearing this one byte makes it 0.
    zero[516] = 0;
    std::vector<char> negative = expected;
    // Byte 519 is the length's high byte, so 0xFF makes it negative.
    negative[519] = '\xFF';
    const std::vector<Case> cases = {
        {"short header", std::vector<char>(expected.begin(), expected.begin() + 519), kwxBankFile::kProgramFileShortHeader},
        {"version 2", version2, kwxBankFile::kProgramFileWrongVersion},
        {"cut data", std::vector<char>(expected.begin(), expected.end() - 1), kwxBankFile::kProgramFileCorrupt},
        {"zero length", zero, kwxBankFile::kProgramFileCorrupt},
        {"negative length", negative, kwxBankFile::kProgramFileCorrupt},
    };
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        // The marker value shows that a failed read leaves the caller's data as it was.
        data = {9};
        EXPECT_EQ(kwxBankFile::readProgramFile(wxString::FromUTF8(path), &h, &data), c.expected) << c.what;
        EXPECT_EQ(data, std::vector<char>{9}) << c.what;
    }
    EXPECT_EQ(kwxBankFile::readProgramFile(wxString::FromUTF8(root + "/none"), &h, &data),
              kwxBankFile::kProgramFileCannotOpen);
}
