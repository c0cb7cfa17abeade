/*
 * Checks a text file class, and the options file built on it, against real files on disk. A test
 * writes raw bytes, opens them as a kwxTextFile, compares the decoded lines or looked-up values,
 * and often reads the bytes back after a write. The early tests cover decoding, line ends and the
 * key/value grammar; the middle ones cover reading and writing entries by section; the last group
 * goes through openOptionsFile and closeOptionsFile at the path from getOptionsFilePath. Those
 * last tests share that one path, so each must set up its own content there first.
 */
#include "kwxDirectories.h"
#include "kwxOptionsFile.h"
#include "kwxFifoGuard.h"
#include "kwxTestFiles.h"
#include "kwxTextCodec.h"
#include "kwxTextFile.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kwxtest;

namespace {

const std::string kFolder = "textfiles";

// Writes the given bytes to disk and opens them in one step. A failed open is only an EXPECT, so
// it is reported but the test body goes on with the object. Tests that keep two of these alive
// give them different names, since the name picks the path.
struct Opened
{
    kwxTextFile file;
    explicit Opened(const Bytes& bytes, const std::string& name = "t.ini")
    {
        const wxString path = testPath(kFolder, name);
        writeBytes(path, bytes);
        EXPECT_TRUE(file.Open(path));
    }
};

// strlen stops at the first NUL, so content holding zero bytes has to be given as a byte list
// instead. An empty string gives an empty file.
Bytes ascii(const char* s) { return Bytes(s, s + std::strlen(s)); }

} // namespace

TEST(kwxTextFile, EncodingDetectionAndRewrite)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        // The table fixes the codes: 0 is 8-bit, 1 UTF-8, 2 and 3 UTF-16 big- and little-endian, 4
        // and 5 UTF-32 big- and little-endian.
        std::uint32_t encoding;
        // Null marks the case whose expected text starts with NUL characters, which a C string
        // cannot carry.
        const char* firstLine;
        // Only a prefix of the written file, so a case need not spell out how its last line ends.
        Bytes writtenStart;
    };
    // The "bare" cases have no byte order mark and are recognised by where their zero bytes lie;
    // writing adds the mark. The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one,
    // so the longer mark has to win. Two leading zeros without a mark must stay 8-bit.
    const Case cases[] = {
        {"utf16le-bom", {0xFF, 0xFE, 'A', 0, '\n', 0}, 3, "A", {0xFF, 0xFE, 'A', 0}},
        {"utf16le-bare", {'A', 0, 'B', 0}, 3, "AB", {0xFF, 0xFE, 'A', 0, 'B', 0}},
        {"utf16be-bom", {0xFE, 0xFF, 0, 'k', 0, '='}, 2, "k=", {0xFE, 0xFF, 0, 'k'}},
        {"utf16be-bare", {0, 'x', 0, 'y'}, 2, "xy", {0xFE, 0xFF, 0, 'x'}},
        {"utf32be", {0, 0, 0xFE, 0xFF, 0, 0, 0, 'q'}, 4, "q", {0, 0, 0xFE, 0xFF, 0, 0, 0, 'q'}},
        {"utf32le", {0xFF, 0xFE, 0, 0, 'q', 0, 0, 0}, 5, "q", {0xFF, 0xFE, 0, 0, 'q', 0, 0, 0}},
        {"utf8", {0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9}, 1, "a\xC3\xA9", {0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9}},
        {"ansi", ascii("a = 1\r\nb = 2\n"), 0, "a = 1", ascii("a = 1\r\nb = 2\n")},
        {"ansi-zero-start", {0, 0, 'a', 'b'}, 0, nullptr, {0, 0, 'a', 'b'}},
    };
    for (const Case& c : cases) {
        // Has to exist before the file is opened, because the records counted below are made while
        // opening.
        LogCapture log;
        Opened o(c.bytes, std::string("enc-") + c.name);
        EXPECT_EQ(log.records.size(), 2u) << c.name; // the first bytes and the decision
        EXPECT_EQ(o.file.encodingCode, c.encoding) << c.name;
        ASSERT_GE(o.file.GetLineCount(), 1u) << c.name;
        // The explicit length 4 is needed: without it the literal would end at its first NUL and
        // give an empty string.
        const wxString expected = c.firstLine != nullptr ? wxString::FromUTF8(c.firstLine) : wxString(L"\0\0ab", 4);
        EXPECT_EQ(o.file.GetLine(0), expected) << c.name;
        ASSERT_TRUE(o.file.Write()) << c.name;
        const Bytes written = readBytes(o.file.GetName());
        // Guards the iterator arithmetic below, which would run past the end of a shorter file.
        ASSERT_GE(written.size(), c.writtenStart.size()) << c.name;
        EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<long>(c.writtenStart.size())), c.writtenStart) << c.name;
    }
    // Unchanged files come back byte for byte, invalid UTF-8 included.
    const Bytes odd = {0xEF, 0xBB, 0xBF, 'k', '=', 0xFF, 0xC3, '\r', '\n', 'x', 0xE2, 0x82};
    // The sample holds FF, a lead byte C3 cut off by the line end, and a three-byte sequence
    // missing its last byte at the end of the file.
    Opened o(odd, "invalid-utf8");
    ASSERT_TRUE(o.file.Write());
    EXPECT_EQ(readBytes(o.file.GetName()), odd);
    const Bytes latin = {'n', '=', 0xE9, 0xFC, '\n'};
    Opened l(latin, "latin1");
    // Bytes E9 and FC become the characters with the same numbers, U+00E9 and U+00FC.
    EXPECT_EQ(l.file.GetLine(0), wxString(L"n=\u00e9\u00fc"));
    ASSERT_TRUE(l.file.Write());
    EXPECT_EQ(readBytes(l.file.GetName()), latin);
    // A character an 8-bit file cannot hold turns the file into UTF-8, losing nothing.
    l.file.AddLine(wxString(L"\u20ac"));
    // U+20AC lies above FF, so this write must change the encoding code from 0 to 1 and re-encode
    // the two older characters too.
    ASSERT_TRUE(l.file.Write());
    EXPECT_EQ(l.file.encodingCode, 1u);
    kwxTextFile back;
    ASSERT_TRUE(back.Open(l.file.GetName()));
    EXPECT_EQ(back.GetLine(0), wxString(L"n=\u00e9\u00fc"));
    EXPECT_EQ(back.GetLine(1), wxString(L"\u20ac"));
}

TEST(kwxTextFile, LineTypes)
{
    struct Case
    {
        const char* content;
        std::vector<std::pair<const char*, wxTextFileType>> lines;
    };
    // CR LF counts as one end, while CR CR counts as two and leaves an empty line between them. An
    // end at the very end of the file opens no further line, and an empty file has no lines at
    // all.
    const Case cases[] = {
        {"a\r\nb\nc", {{"a", wxTextFileType_Dos}, {"b", wxTextFileType_Unix}, {"c", wxTextFileType_None}}},
        {"a\r\rb", {{"a", wxTextFileType_Mac}, {"", wxTextFileType_Mac}, {"b", wxTextFileType_None}}},
        {"x\r", {{"x", wxTextFileType_Mac}}},
        {"x\r\r", {{"x", wxTextFileType_Mac}, {"", wxTextFileType_Mac}}},
        {"\n\n", {{"", wxTextFileType_Unix}, {"", wxTextFileType_Unix}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Opened o(ascii(c.content), "types.txt");
        ASSERT_EQ(o.file.GetLineCount(), c.lines.size()) << c.content;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(o.file.GetLine(i), c.lines[i].first) << c.content;
            EXPECT_EQ(o.file.GetLineType(i), c.lines[i].second) << c.content << " line " << i;
        }
    }
    // Longer than one 1024-byte piece, so the pieces must be joined into a single line.
    std::string longLine(3000, 'z');
    Opened o(ascii(longLine.c_str()), "long.txt");
    ASSERT_EQ(o.file.GetLineCount(), 1u);
    EXPECT_EQ(o.file.GetLine(0).length(), 3000u);
    // A UTF-16 character split across 1024-byte pieces decodes whole.
    Bytes u16 = {0xFF, 0xFE};
    // The mark takes 2 bytes and 511 letters take 1022, which puts the next character at byte
    // 1024.
    for (int i = 0; i < 511; ++i)
        u16.insert(u16.end(), {'a', 0});
    u16.insert(u16.end(), {0x3D, 0xD8, 0x00, 0xDE}); // U+1F600 at bytes 1024..1027
    Opened e(u16, "split.txt");
    ASSERT_EQ(e.file.GetLineCount(), 1u);
    // The surrogate pair D83D DE00 must come out as one character, not as two halves.
    EXPECT_EQ(static_cast<std::uint32_t>(e.file.GetLine(0).Last().GetValue()), 0x1F600u);
    // The line holds 511 letters and one more character, 512 in all; getContent gives one
    // character beyond the line's own text.
    EXPECT_EQ(e.file.getContent().length(), 513u);
}

TEST(kwxTextFile, PairGrammarAndLookups)
{
    // Line numbers used below count from 0: three spellings of k = v at 0 to 2, "K = upper" at 8,
    // the header at 10, and the numeric entries from 11 on.
    Opened o(ascii("k=v\n \t k \t=\t v \t\nk = v\n=x\nk2=\nnoequals\na = b = c\n# c = 1\nK = upper\nk = second\n"
                   "[sec]\nn = 42abc\nm = abc\np = -7\nbig = 99999999999\n"));
    struct Case
    {
        size_t line;
        bool pair;
        const char* key;
        const char* value;
    };
    const Case cases[] = {{0, true, "k", "v"}, {1, true, "k", "v"},      {2, true, "k", "v"},   {3, false, "", ""},
                          {4, false, "", ""},  {5, false, "", ""},       {6, true, "a", "b = c"}, {7, true, "# c", "1"},
                          {10, false, "", ""}};
    for (const Case& c : cases) {
        wxString k, v;
        EXPECT_EQ(o.file.extractValuePair(c.line, k, v), c.pair) << c.line;
        if (c.pair) {
            EXPECT_EQ(k, c.key);
            EXPECT_EQ(v, c.value);
        }
    }
    EXPECT_EQ(o.file.getFirstMatchingValue("K", "d"), "upper");
    EXPECT_EQ(o.file.getFirstMatchingValue("k", "d"), "v");
    EXPECT_EQ(o.file.getLineIndexOfFirstMatchingValue("k"), 0);
    EXPECT_EQ(o.file.getFirstMatchingValue("missing", "d"), "d");
    int n = 5;
    // These lookups take no section and search past headers. The number ends at the first
    // character that is no digit, so "42abc" gives 42.
    EXPECT_TRUE(o.file.getFirstMatchingValue("n", n));
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(o.file.getFirstMatchingValue("p", n));
    EXPECT_EQ(n, -7);
    // Text without digits, a value too large for a 32-bit int and a missing key must all return
    // false and leave the caller's 5 untouched.
    n = 5;
    EXPECT_FALSE(o.file.getFirstMatchingValue("m", n));
    EXPECT_FALSE(o.file.getFirstMatchingValue("big", n));
    EXPECT_FALSE(o.file.getFirstMatchingValue("missing", n));
    EXPECT_EQ(n, 5);

    EXPECT_TRUE(o.file.updateLine("a", "z"));
    EXPECT_EQ(o.file.GetLine(6), "a = z");
    EXPECT_FALSE(o.file.updateLine("nothing", "z"));
    EXPECT_TRUE(o.file.removeLine("k"));
    // Only the first match was removed. The next "k" line moved up from index 1, so the index
    // found is 0 again.
    EXPECT_EQ(o.file.getLineIndexOfFirstMatchingValue("k"), 0);
    EXPECT_TRUE(o.file.appendIniEntry("new", "1"));
    EXPECT_EQ(o.file.GetLine(o.file.GetLineCount() - 1), "new = 1");
    LogCapture log;
    // Since pairs split at the first '=', a line "a=b = 1" would read back as key "a" with value
    // "b = 1", so such a key is refused.
    EXPECT_FALSE(o.file.appendIniEntry("a=b", "1"));
    EXPECT_TRUE(log.contains(ULX_LOG_BUG, "First string may not include a '=' character."));
}

TEST(kwxTextFile, SectionWriter)
{
    const wxString path = testPath(kFolder, "options.ini");
    writeBytes(path, ascii("top = 1\r\n[A]\r\nx = a\r\n[B]\r\nkey = b\r\n"));
    kwxTextFile f;
    ASSERT_TRUE(f.Open(path));
    // A missing section is appended with its header. New lines end in LF even in this CR LF file,
    // and the existing lines keep their own ends.
    EXPECT_TRUE(f.writeIniEntry("options", "log", "true", false));
    EXPECT_EQ(readBytes(path), ascii("top = 1\r\n[A]\r\nx = a\r\n[B]\r\nkey = b\r\n[options]\nlog = true\n"));
    // Section names match without regard to case: the entry is replaced, the header keeps its
    // spelling, and no second section appears.
    EXPECT_TRUE(f.writeIniEntry("OPTIONS", "log", "false", false));
    EXPECT_EQ(readBytes(path), ascii("top = 1\r\n[A]\r\nx = a\r\n[B]\r\nkey = b\r\n[options]\nlog = false\n"));
    // A key that exists only in section B is added to A and B stays as it was.
    EXPECT_TRUE(f.writeIniEntry("A", "key", "a", false));
    EXPECT_EQ(readBytes(path), ascii("top = 1\r\n[A]\r\nkey = a\nx = a\r\n[B]\r\nkey = b\r\n[options]\nlog = false\n"));
    EXPECT_EQ(f.GetLine(2), "key = a");
    EXPECT_EQ(f.GetLine(5), "key = b");
    // The empty section: the new line goes to the top, the old one anywhere below is removed.
    EXPECT_TRUE(f.writeIniEntry("", "top", "2", false));
    EXPECT_EQ(f.GetLine(0), "top = 2");
    EXPECT_EQ(f.getLineIndexOfFirstMatchingValue("top"), 0);
    // One line was added and one removed, so the count stays at 8; a leftover old "top" would make
    // it 9.
    EXPECT_EQ(f.GetLineCount(), 8u);
    // Removing.
    EXPECT_TRUE(f.writeIniEntry("B", "key", "", true));
    EXPECT_EQ(f.getFirstMatchingValue("key", "none"), "a");
    // Removing from a section that does not exist counts as success and must not touch the same
    // key elsewhere.
    EXPECT_TRUE(f.writeIniEntry("nosuch", "key", "", true));
    EXPECT_EQ(f.getFirstMatchingValue("key", "none"), "a");

    kwxTextFile reread;
    ASSERT_TRUE(reread.Open(path));
    // Each writeIniEntry saves by itself, so the file on disk matches the object in memory without
    // a separate Write.
    EXPECT_EQ(reread.getContent(), f.getContent());

    // An empty file and the empty section: no header line is ever added.
    const wxString emptyPath = testPath(kFolder, "empty.ini");
    writeBytes(emptyPath, {});
    kwxTextFile e;
    ASSERT_TRUE(e.Open(emptyPath));
    EXPECT_TRUE(e.writeIniEntry("", "a", "1", false));
    EXPECT_EQ(readBytes(emptyPath), ascii("a = 1\n"));
}

// options.ini whose last line has no line end (or ends in a lone CR): writing
// one entry ends that line and leaves every other entry's value as it was.
TEST(kwxTextFile, WritingAfterAnUnterminatedLastLine)
{
    struct Case
    {
        const char* what;
        const char* before;
        const char* after; // the whole file once "log = true" is written to [options]
    };
    // The missing end is filled in with the kind the file already uses, CR LF in the DOS case, and
    // with LF when there is no other line to go by. A lone CR already ends its line, so nothing is
    // added after it.
    const Case cases[] = {
        {"no line end", "[prefs]\nwidth = 3", "[prefs]\nwidth = 3\n[options]\nlog = true\n"},
        {"DOS file, no line end", "[prefs]\r\nwidth = 3", "[prefs]\r\nwidth = 3\r\n[options]\nlog = true\n"},
        {"lone CR", "[prefs]\nwidth = 3\r", "[prefs]\nwidth = 3\r[options]\nlog = true\n"},
        {"one line, no line end", "width = 3", "width = 3\n[options]\nlog = true\n"},
        {"the section itself last", "width = 3\n[options]", "width = 3\n[options]\nlog = true\n"},
        {"the entry itself last", "[options]\nlog = false", "[options]\nlog = true\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString path = testPath(kFolder, "unterminated.ini");
        writeBytes(path, ascii(c.before));
        kwxTextFile f;
        ASSERT_TRUE(f.Open(path));
        ASSERT_TRUE(f.writeIniEntry("options", "log", "true", false));
        const Bytes written = readBytes(path);
        EXPECT_EQ(std::string(written.begin(), written.end()), c.after);
        kwxTextFile back;
        ASSERT_TRUE(back.Open(path));
        wxString v;
        EXPECT_TRUE(back.readIniEntry("options", "log", v, true));
        EXPECT_EQ(v, "true");
        if (std::strstr(c.before, "width") != nullptr) {
            // Had the line not been ended first, the header would be glued to it and this value
            // would read "3[options]".
            EXPECT_EQ(back.getFirstMatchingValue("width", "none"), "3");
        }
    }
}

TEST(kwxTextFile, SectionReader)
{
    // The same key stands above the first header, in [A] and in [B], so a lookup in the wrong
    // place shows up as a wrong value.
    Opened o(ascii("q = top\n[A]\nq = \"abc\"\n[B]\nq = \"lead\n r = 1\n"));
    wxString v;
    // The last argument asks for quotes to be stripped; with false the value keeps them.
    EXPECT_TRUE(o.file.readIniEntry("a", "q", v, true));
    EXPECT_EQ(v, "abc");
    EXPECT_TRUE(o.file.readIniEntry("A", "q", v, false));
    EXPECT_EQ(v, "\"abc\"");
    // A leading quote goes even when no closing one follows.
    EXPECT_TRUE(o.file.readIniEntry("B", "q", v, true));
    EXPECT_EQ(v, "lead");
    EXPECT_TRUE(o.file.readIniEntry("", "q", v, true));
    EXPECT_EQ(v, "top");
    // The key "r" exists only in [B], so the search must stop at the next header. A failed read
    // also empties v, which still held "top".
    EXPECT_FALSE(o.file.readIniEntry("A", "r", v, true));
    EXPECT_TRUE(v.empty());
    EXPECT_FALSE(o.file.readIniEntry("C", "q", v, true));
}

TEST(kwxTextFile, FailedWriteKeepsTheOldFile)
{
    const wxString path = testPath(kFolder, "keep.ini");
    writeBytes(path, ascii("a = 1\n"));
    kwxTextFile f;
    ASSERT_TRUE(f.Open(path));
    // Replace the file by a directory: the rename cannot take its place.
    std::filesystem::remove(std::string(path.utf8_str()));
    // The directory is not empty, so a file cannot be renamed over it.
    std::filesystem::create_directories(std::string(path.utf8_str()) + "/blocker");
    EXPECT_FALSE(f.writeIniEntry("", "a", "2", false));
    EXPECT_TRUE(std::filesystem::is_directory(std::string(path.utf8_str()) + "/blocker"));
    // Only "blocker" may be there; the failed write must leave nothing of its own in the
    // directory.
    EXPECT_EQ(filesIn(std::string(path.utf8_str())), 1);
    kwxTextFile unnamed;
    // A file object that was never opened has no path to write to and must report failure.
    EXPECT_FALSE(unnamed.Write());
}

TEST(kwxOptionsFile, ReadingAndBooleans)
{
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
    // Clears what an earlier run may have left; remove simply returns false when there is no file.
    std::filesystem::remove(std::string(getOptionsFilePath().utf8_str()));
    kwxTextFile* none = openOptionsFile();
    // A missing options file still yields a usable object with no lines, so callers get their
    // defaults and need no null check here.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetLineCount(), 0u);
    EXPECT_TRUE(getPrefBool(none, "auto select cabs", true));
    EXPECT_EQ(getPref(none, "x", "dflt"), "dflt");
    closeOptionsFile(none);
    EXPECT_FALSE(std::filesystem::exists(std::string(getOptionsFilePath().utf8_str()))) << "reading creates nothing";
    // Closing a null pointer must be allowed.
    closeOptionsFile(nullptr);

    // Writing creates the file in UTF-16 little-endian.
    kwxTextFile* w = openOptionsFile(true);
    EXPECT_TRUE(w->writeIniEntry("options", "qualitymode", "true", false));
    closeOptionsFile(w);
    const Bytes bytes = readBytes(getOptionsFilePath());
    ASSERT_GE(bytes.size(), 4u);
    // The mark FF FE is followed at once by '[' and a zero byte, so the section header is the
    // first text in the file.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(bytes[2], '[');
    EXPECT_EQ(bytes[3], 0);

    writeBytes(getOptionsFilePath(), ascii("a = TRUE\nb = Yes\nc = on\nd = 1\ne = off\nf = nan\n[options]\nqualitymode = true\n"));
    kwxTextFile* r = openOptionsFile();
    // The words for true are matched without regard to case. "1" is not one of them and reads as
    // false.
    const std::pair<const char*, bool> cases[] = {{"a", true}, {"b", true}, {"c", true}, {"d", false},
                                                  {"e", false}, {"qualitymode", true}};
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(getPrefBool(r, key, !expected), expected) << key;
    // A value of "nan" counts as not set: the result follows the default both ways.
    EXPECT_TRUE(getPrefBool(r, "f", true));
    EXPECT_FALSE(getPrefBool(r, "f", false));
    EXPECT_TRUE(getPrefBool(r, "missing", true));
    closeOptionsFile(r);
}

// Writing one entry never changes how the rest of the file reads: an 8-bit
// file starting with a NUL byte would turn into "UTF-16" once a line end
// follows its third byte.
TEST(kwxOptionsFile, AWriteKeepsHowTheFileReads)
{
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
    // With a line end added, 00 78 00 becomes 00 78 00 0A, the same zero pattern as big-endian
    // UTF-16 without a mark. The last case already has its line end before the first write.
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {{"00 xx 00", {0x00, 'x', 0x00}},
                 {"00 01 00", {0x00, 0x01, 0x00}},
                 {"00 e9 00", {0x00, 0xE9, 0x00}},
                 {"00 xx 00 then a line", {0x00, 'x', 0x00, '\n', 'k', '=', 'v', '\n'}}};
    for (const auto& c : cases) {
        writeBytes(getOptionsFilePath(), c.bytes);
        // The lines as they read before the first write; every later reading must begin with
        // exactly these.
        std::vector<wxString> before;
        {
            kwxTextFile* r = openOptionsFile();
            for (size_t i = 0; i < r->GetLineCount(); ++i)
                before.push_back(r->GetLine(i));
            closeOptionsFile(r);
        }
        // "log" is written twice, so both adding and replacing an entry are covered, with another
        // entry written in between.
        const std::pair<const char*, const char*> entries[] = {
            {"log", "true"}, {"qualitymode", "false"}, {"log", "false"}};
        for (const auto& [key, value] : entries) {
            // Opening anew for every entry makes detection run again on the bytes the previous
            // write left.
            kwxTextFile* w = openOptionsFile(true);
            EXPECT_TRUE(w->writeIniEntry("options", key, value, false)) << c.name;
            closeOptionsFile(w);
            kwxTextFile* r = openOptionsFile();
            wxString read;
            EXPECT_TRUE(r->readIniEntry("options", key, read, false)) << c.name << " " << key;
            EXPECT_EQ(read, value) << c.name << " " << key;
            ASSERT_GE(r->GetLineCount(), before.size()) << c.name;
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(r->GetLine(i), before[i]) << c.name << " line " << i;
            closeOptionsFile(r);
        }
        kwxTextFile* r = openOptionsFile();
        wxString read;
        // The final write replaced "log" and must not have disturbed its neighbour.
        EXPECT_TRUE(r->readIniEntry("options", "qualitymode", read, false)) << c.name;
        EXPECT_EQ(read, "false") << c.name;
        closeOptionsFile(r);
    }
    // The FIFO test uses this same path, so no regular file may stay behind.
    std::filesystem::remove(std::string(getOptionsFilePath().utf8_str()));
}

TEST(kwxOptionsFile, AFifoIsNeitherReadNorWrittenAndNothingBlocks)
{
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
    const std::string fifo = std::string(getOptionsFilePath().utf8_str());
    ASSERT_TRUE(makeFifo(fifo));
    for (const bool forWriting : {false, true}) {
        // A plain open of a FIFO for reading waits until a writer appears, so the calls run
        // through runBesideFifo. The line count is taken before the write and must be 0.
        const size_t lines = runBesideFifo(fifo, [&] {
            kwxTextFile* f = openOptionsFile(forWriting);
            const size_t n = f->GetLineCount();
            // The result is not checked: the point is that the call returns and, as tested further
            // down, leaves the FIFO in place.
            if (forWriting)
                f->writeIniEntry("options", "log", "true", false);
            closeOptionsFile(f);
            return n;
        });
        EXPECT_EQ(lines, 0u) << forWriting;
    }
    kwxTextFile direct;
    EXPECT_FALSE(runBesideFifo(fifo, [&] { return direct.Open(wxString::FromUTF8(fifo)); }));
    // A write that renamed a new file over the path would leave a regular file here.
    struct stat st;
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it is";
    std::filesystem::remove(fifo);
}
