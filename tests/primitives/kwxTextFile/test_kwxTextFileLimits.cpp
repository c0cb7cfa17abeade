// Text files of any size and content: a file far larger than any the system
// writes is neither read nor written over; the options file is read once per
// change, and a change is seen by the next read; a write keeps what every
// other line says, or is refused.
#include "kwxDirectories.h"
#include "kwxLargeFiles.h"
#include "kwxOptionsFile.h"
#include "kwxTestFiles.h"
#include "kwxTextFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace kwxtest;

namespace {

void useSharedOptions()
{
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
}

std::string optionsPath() { return std::string(getOptionsFilePath().utf8_str()); }

// Every pair of the file as the options reader sees it.
std::map<wxString, wxString> pairsOf(kwxTextFile& file)
{
    std::map<wxString, wxString> pairs;
    for (size_t i = 0; i < file.GetLineCount(); ++i) {
        wxString k, v;
        if (file.extractValuePair(i, k, v) && pairs.count(k) == 0)
            pairs[k] = v;
    }
    return pairs;
}

Bytes ascii_bytes(const char* s) { return Bytes(s, s + std::strlen(s)); }

Bytes utf16le(const std::u16string& text)
{
    Bytes b;
    for (const char16_t u : text) {
        b.push_back(static_cast<unsigned char>(u & 0xFF));
        b.push_back(static_cast<unsigned char>(u >> 8));
    }
    return b;
}

} // namespace

TEST(kwxOptionsFile, AFileFarLargerThanAnyWrittenIsRefusedAndLeftAlone)
{
    useSharedOptions();
    const std::string path = optionsPath();
    const struct
    {
        const char* name;
        long long size;
        bool sparse;
    } cases[] = {{"1 MiB of zeros", 1LL << 20, false},
                 {"8 MiB of zeros", 8LL << 20, false},
                 {"64 MiB sparse", 64LL << 20, true},
                 {"256 MiB sparse", 256LL << 20, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(makeZeroFile(path, c.size, c.sparse)) << c.name;
        const FileStamp before = FileStamp::of(path);
        LogCapture log;
        LargestAllocation::start();
        kwxTextFile* r = openOptionsFile();
        EXPECT_EQ(r->GetLineCount(), 0u) << c.name;
        EXPECT_TRUE(getPrefBool(r, "auto select cabs", true)) << c.name;
        EXPECT_EQ(getPref(r, "skin", "dflt"), "dflt") << c.name;
        closeOptionsFile(r);
        kwxTextFile* w = openOptionsFile(true);
        EXPECT_FALSE(w->writeIniEntry("options", "log", "true", false)) << c.name;
        closeOptionsFile(w);
        kwxTextFile direct;
        EXPECT_FALSE(direct.Open(wxString::FromUTF8(path))) << c.name;
        const size_t largest = LargestAllocation::stop();
        if (LargestAllocation::available()) {
            EXPECT_LT(largest, 1u << 20) << c.name;
        }
        const std::string message = path + " is " + std::to_string(c.size) +
                                    " bytes, more than the 262144 a text file of this program may hold; it is "
                                    "neither read nor written";
        EXPECT_TRUE(log.contains(ULX_LOG_ERROR, message)) << c.name;
        EXPECT_TRUE(FileStamp::of(path) == before) << c.name << ": the file is left as it was";
    }
    // The largest file taken is read whole.
    Bytes atLimit = ascii_bytes("[options]\nlog = true\n");
    atLimit.resize(256 * 1024, ' ');
    writeBytes(getOptionsFilePath(), atLimit);
    kwxTextFile* r = openOptionsFile();
    EXPECT_TRUE(getPrefBool(r, "log", false));
    closeOptionsFile(r);
    std::filesystem::remove(path);
}

// The options file is read again whenever it may have changed: by the
// system's own write, by an editor writing it in place with the same length
// right after a read, by its removal.
TEST(kwxOptionsFile, EveryChangeIsSeenByTheNextRead)
{
    useSharedOptions();
    const std::string path = optionsPath();
    auto read = [](const char* key) {
        kwxTextFile* r = openOptionsFile();
        const wxString value = getPref(r, key, "missing");
        closeOptionsFile(r);
        return value;
    };
    // As at a start: the file was written a while ago.
    writeBytes(getOptionsFilePath(), ascii_bytes("[options]\nskin = aaaa\n"));
    const struct timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    EXPECT_EQ(read("skin"), "aaaa");
    EXPECT_EQ(read("skin"), "aaaa");
    kwxTextFile* w = openOptionsFile(true);
    ASSERT_TRUE(w->writeIniEntry("options", "skin", "bbbb", false));
    closeOptionsFile(w);
    EXPECT_EQ(read("skin"), "bbbb");
    for (const char* value : {"cccc", "dddd", "eeee"}) {
        // Same length, same inode, within the same clock tick as the read.
        const std::string text = std::string("[options]\nskin = ") + value + "\n";
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        read("skin");
        {
            std::ofstream f(path, std::ios::binary | std::ios::in | std::ios::out);
            f.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        EXPECT_EQ(read("skin"), value);
    }
    std::filesystem::remove(path);
    EXPECT_EQ(read("skin"), "missing");
}

// An odd-length UTF-16 file with a lone surrogate in one entry: writing one
// key keeps what every other entry says, byte for byte where it can; a file
// that cannot be written back faithfully is not written at all.
TEST(kwxOptionsFile, AWriteKeepsEveryOtherEntryOfAnOddUtf16File)
{
    useSharedOptions();
    const struct
    {
        const char* name;
        std::u16string text;
        Bytes tail; // after the UTF-16 text: the odd byte
    } cases[] = {
        {"lone high surrogate ending the last entry", u"[options]\r\nlog = true\r\nlast = 1\xD800", {'A'}},
        {"lone low surrogate inside an entry", u"[options]\r\nname = a\xDC41z\r\nlast = 12", {'B'}},
        {"lone high surrogate inside an entry", u"[options]\r\nname = a\xD834z\r\nlast = 12", {0xDC}},
        {"lone surrogate, entry after the odd byte's line", u"[options]\r\nname = \xDC80\r\n", {'C'}},
        {"no options section, lone low surrogate", u"[other]\r\nname = x\xDCFF\r\nlast = 7", {'D'}},
    };
    for (const auto& c : cases) {
        Bytes bytes = {0xFF, 0xFE};
        const Bytes body = utf16le(c.text);
        bytes.insert(bytes.end(), body.begin(), body.end());
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        writeBytes(getOptionsFilePath(), bytes);
        kwxTextFile* r = openOptionsFile();
        auto before = pairsOf(*r);
        closeOptionsFile(r);

        kwxTextFile* w = openOptionsFile(true);
        const bool written = w->writeIniEntry("options", "qualitymode", "true", false);
        closeOptionsFile(w);

        r = openOptionsFile();
        auto after = pairsOf(*r);
        closeOptionsFile(r);
        if (written) {
            EXPECT_EQ(after["qualitymode"], "true") << c.name;
            after.erase("qualitymode");
        } else {
            EXPECT_EQ(readBytes(getOptionsFilePath()), bytes) << c.name << ": a refused write leaves the file";
        }
        EXPECT_EQ(after, before) << c.name;
    }
    // The unchanged file comes back byte for byte.
    Bytes odd = {0xFF, 0xFE};
    const Bytes body = utf16le(u"a = 1\xD800\r\nb = \xDC41\r\n");
    odd.insert(odd.end(), body.begin(), body.end());
    odd.push_back('Z');
    writeBytes(getOptionsFilePath(), odd);
    kwxTextFile f;
    ASSERT_TRUE(f.Open(getOptionsFilePath()));
    ASSERT_TRUE(f.Write());
    EXPECT_EQ(readBytes(getOptionsFilePath()), odd);
    std::filesystem::remove(optionsPath());
}
