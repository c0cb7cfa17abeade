/*
 * Checks opening, reading and replacing files, with most of the weight on what happens when that
 * goes wrong. kwxFile is tested for its modes, its transfers to and from kwxFifo and its refusal
 * of anything but regular files; kwxAtomicWrite is tested for leaving either the old content or
 * the new, never a mixture. Failures are produced for real, with a file-size limit, links,
 * devices, named pipes and a process that has ended. A kwxFifo is a buffer in memory, while
 * makeFifo and mkfifo create named pipes in the file system. Several tests share one folder, so
 * they use different file names.
 */
#include "kwxAtomicWrite.h"
#include "kwxFile.h"
#include "kwxWaveFile.h"
#include "kwxmmFileHandling.h"
#include "kwxTestFiles.h"
#include "kwxFifoGuard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kwxtest;

namespace {
const std::string kFolder = "kwxfile";

// A pattern that repeats only every 256 bytes, since 31 is odd: 0, 31, 62 and so on, with index 9
// wrapping to 23. Data shifted by less than that does not compare equal.
Bytes counting(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 31);
    return b;
}

// Limits the size of files this process may write, for the scope's life.
struct FileSizeLimit
{
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Crossing the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write fails with an error instead, and that is what the tests need.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit r = old;
        // Only the soft limit is lowered. An ordinary process cannot raise a lowered hard limit
        // again, so the destructor could not restore it.
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};
} // namespace

TEST(kwxFile, OpenModes)
{
    const wxString path = testPath(kFolder, "modes.bin");
    writeBytes(path, {1, 2, 3});
    {
        // This mode empties a file that exists, hence the length of 0 in spite of the three bytes
        // written before, and it allows reading back through the same object.
        kwxFile f(path, kwxFile::kwxCreateReadWrite);
        ASSERT_TRUE(f.IsOpened());
        EXPECT_EQ(f.Length(), 0);
        EXPECT_EQ(f.Write("xy", 2), 2u);
        f.Seek(0);
        char back[2];
        EXPECT_EQ(f.Read(back, 2), 2);
        EXPECT_EQ(back[1], 'y');
    }
    // Exclusive creation must fail here because the file is already there, and its two bytes must
    // survive, as the length below shows.
    kwxFile excl(path, kwxFile::kwxWriteExclusive);
    EXPECT_FALSE(excl.IsOpened());
    // Backslashes name the same file.
    wxString backslashed = path;
    backslashed.Replace("/", "\\");
    kwxFile viaBackslash(static_cast<const char*>(backslashed.utf8_str()), kwxFile::kwxRead);
    ASSERT_TRUE(viaBackslash.IsOpened());
    EXPECT_EQ(viaBackslash.Length(), 2);
    EXPECT_EQ(cleanUpPathSeparators("a\\b\\c"), "a/b/c");
    EXPECT_EQ(kwxFile::getWxMode(kwxFile::kwxCreateReadWrite), wxFile::write);
    // A value outside the enumeration falls back to reading, the mode that cannot damage a file.
    EXPECT_EQ(kwxFile::getWxMode(static_cast<kwxFile::kwxOpenMode>(77)), wxFile::read);
    kwxFile missing(testPath(kFolder, "missing.bin"), kwxFile::kwxRead);
    EXPECT_FALSE(missing.IsOpened());
    // An unopened file reports 0 bytes and must not touch the buffer, which is null here.
    EXPECT_EQ(missing.Read(nullptr, 4), 0);
    EXPECT_EQ(kwxGetFileSize(path), 2);
    EXPECT_EQ(kwxGetFileSize(testPath(kFolder, "missing.bin")), 0);
}

TEST(kwxFile, FifoTransfers)
{
    for (size_t n : {2048u, 1500u}) {
        const wxString path = testPath(kFolder, "fifo-" + std::to_string(n));
        writeBytes(path, counting(n));
        kwxFile f(path, kwxFile::kwxRead);
        kwxFifo<unsigned char> fifo;
        // A size of -1 asks for everything up to the end of the file.
        EXPECT_EQ(f.ReadFifo(fifo, -1, false), static_cast<int>(n));
        ASSERT_EQ(fifo.getFilled(), static_cast<int>(n));
        EXPECT_EQ(Bytes(fifo.getData(), fifo.getData() + n), counting(n));
    }
    const wxString four = testPath(kFolder, "four");
    writeBytes(four, {1, 2, 3, 4});
    // Asking for 10 bytes of a 4-byte file returns 4 both times, but the buffer keeps them only if
    // a short read is accepted. A caller that needs the full size must therefore look at the fill
    // level or compare the count.
    for (bool acceptShort : {false, true}) {
        kwxFile f(four, kwxFile::kwxRead);
        kwxFifo<unsigned char> fifo;
        EXPECT_EQ(f.ReadFifo(fifo, 10, acceptShort), 4);
        EXPECT_EQ(fifo.getFilled(), acceptShort ? 4 : 0);
        EXPECT_EQ(f.ReadFifo(fifo, 0, acceptShort), 0);
    }
    // A hostile size never allocates beyond the file.
    kwxFile f(four, kwxFile::kwxRead);
    kwxFifo<unsigned char> fifo;
    EXPECT_EQ(f.ReadFifo(fifo, 2000000000, true), 4);
    EXPECT_LT(fifo.getCapacity(), 4096);

    const wxString out = testPath(kFolder, "written");
    {
        kwxFile w(out, kwxFile::kwxWrite);
        kwxFifo<unsigned char> src;
        const unsigned char bytes[3] = {7, 8, 9};
        src.put(bytes, 3);
        // With the flag set, a four-byte length goes first, lowest byte first, so 3 bytes of data
        // make 7 in the file. Writing does not use up the source buffer.
        EXPECT_EQ(w.WriteFifo(src, true), 7);
        EXPECT_EQ(src.getFilled(), 3);
    }
    EXPECT_EQ(readBytes(out), Bytes({3, 0, 0, 0, 7, 8, 9}));
}

TEST(kwxFile, WholeFileBlocks)
{
    const wxString empty = testPath(kFolder, "empty");
    writeBytes(empty, {});
    kwxFile e(empty, kwxFile::kwxRead);
    int size = -1;
    // An empty file still gives a block, so a null pointer can only mean failure. The caller owns
    // the block and frees it with delete[].
    unsigned char* block = e.getAsBlock(size);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    delete[] block;

    const wxString full = testPath(kFolder, "full");
    writeBytes(full, counting(5000));
    kwxFile f(full, kwxFile::kwxRead);
    // The position is moved away from the start to show that the block covers the whole file
    // wherever reading stood.
    f.Seek(100);
    block = f.getAsBlock(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + size), counting(5000));
    delete[] block;
    kwxFile closed;
    // On failure the size is reset as well; it still held 5000 from the call before.
    EXPECT_EQ(closed.getAsBlock(size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST(kwxFile, ProblemDescriptions)
{
    const std::string dir = testFolder("kwxfile/a-directory");
    EXPECT_EQ(describeProblemWithFile(wxString::FromUTF8(dir)),
              "Tried to open file " + wxString::FromUTF8(dir) + "\nbut it is really a directory.");
    const wxString missing = testPath(kFolder, "nothing-here");
    EXPECT_EQ(describeProblemWithFile(missing), "The file " + missing + "\ndoes not seem to exist.");
    const wxString fine = testPath(kFolder, "fine");
    writeBytes(fine, {1});
    // A file with nothing wrong gets the general text, since the function looks for a cause only
    // after an open has failed elsewhere.
    EXPECT_EQ(describeProblemWithFile(fine), "Unknown error opening file " + fine);
    MessageCapture messages;
    reportProblemWithFile(missing);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], std::string(("The file " + missing + "\ndoes not seem to exist.").utf8_str()));
}

TEST(kwxAtomicWrite, ReplacesWholeOrNotAtAll)
{
    const std::string folder = testFolder("atomic");
    const wxString path = testPath("atomic", "target.bin");
    ASSERT_TRUE(kwxAtomicWrite(path, "first", 5));
    // The replacement is a new file that would get default permissions, so the bits of the old one
    // have to be carried over.
    chmod(path.utf8_str(), 0640);
    ASSERT_TRUE(kwxAtomicWrite(path, "second", 6));
    EXPECT_EQ(readBytes(path), Bytes({'s', 'e', 'c', 'o', 'n', 'd'}));
    struct stat st;
    ASSERT_EQ(stat(path.utf8_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the permission bits of the old file are kept";

    // A write that fails half-way (the file-size limit) leaves the old file.
    {
        // The limit lets the write begin and stops it after 64 of 4096 bytes, like a disk that
        // fills up.
        FileSizeLimit limit(64);
        const Bytes big(4096, 'x');
        EXPECT_FALSE(kwxAtomicWrite(path, big.data(), big.size()));
    }
    EXPECT_EQ(readBytes(path), Bytes({'s', 'e', 'c', 'o', 'n', 'd'}));

    // A directory in the way, or a missing folder: false, nothing left behind.
    const std::string dir = testFolder("atomic/in-the-way");
    EXPECT_FALSE(kwxAtomicWrite(wxString::FromUTF8(dir), "x", 1));
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_FALSE(kwxAtomicWrite(testPath("atomic", "no/such/folder.bin"), "x", 1));
    EXPECT_EQ(filesIn(folder), 2) << "the target and the directory only";
}

TEST(kwxAtomicWrite, ChunkFileWriteFailureKeepsTheOldFile)
{
    const wxString path = testPath("atomic", "old.wav");
    const Bytes old = {1, 2, 3};
    writeBytes(path, old);
    // 10000 floats take 40000 bytes, far beyond the limit of 1000 set below.
    std::vector<float> samples(10000, 0.25f);
    {
        FileSizeLimit limit(1000);
        // Declared after the limit and so destroyed before it: closing the file also happens while
        // writing is restricted, and the old content has to survive that too.
        kwxmmFileHandling f(path, 1, true);
        ASSERT_TRUE(f.IsOpened());
        EXPECT_FALSE(f.saveWaveData(samples.data(), 10000, 1, 48000));
    }
    EXPECT_EQ(readBytes(path), old);
    const auto result = kwxWriteFloatWaveFile(path, samples.data(), 100, 1, 48000);
    EXPECT_TRUE(result) << result.message;
    // 100 mono samples of 4 bytes follow a header of 44 bytes. The write succeeds once the limit
    // is gone.
    EXPECT_EQ(readBytes(path).size(), 44u + 400u);
}

// What a write does to each kind of target: a link is written through (the
// link stays), anything that is not a regular file is refused and left alone.
TEST(kwxAtomicWrite, LinksAreFollowedAndOnlyRegularFilesReplaced)
{
    namespace fs = std::filesystem;
    const std::string folder = testFolder("atomic-kinds");
    const std::string real = folder + "/real.bank";
    const std::string deep = testFolder("atomic-kinds/deep") + "/real.bank";
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string dir = testFolder("atomic-kinds/folder");
    // A relative link is resolved from the folder that holds it, not from the working directory,
    // so the writer has to join the two itself when it follows the link.
    fs::create_symlink("real.bank", folder + "/link.bank");      // relative
    fs::create_symlink(folder + "/link.bank", folder + "/chain"); // a link to a link
    fs::create_symlink("deep/real.bank", folder + "/to-deep");   // into a sub-folder
    fs::create_symlink("absent.bank", folder + "/dangling");     // names a file still to come
    fs::create_symlink("/dev/null", folder + "/null");
    fs::create_symlink("fifo", folder + "/to-fifo");
    fs::create_symlink("loop-b", folder + "/loop-a");
    fs::create_symlink("loop-a", folder + "/loop-b");

    // Each row names a path, whether the write must succeed, and the file that must then hold the
    // content. The holder differs from the target when the target is a link, and it is empty for a
    // refusal.
    struct Case
    {
        const char* what;
        std::string target;  // the path handed to the writer
        bool written;
        std::string holder;  // the file that must hold the new content
    };
    const Case cases[] = {
        {"regular file", real, true, real},
        {"relative link", folder + "/link.bank", true, real},
        {"link to a link", folder + "/chain", true, real},
        {"link into a sub-folder", folder + "/to-deep", true, deep},
        {"dangling link", folder + "/dangling", true, folder + "/absent.bank"},
        {"character device", "/dev/null", false, ""},
        {"link to a character device", folder + "/null", false, ""},
        {"FIFO", fifo, false, ""},
        {"link to a FIFO", folder + "/to-fifo", false, ""},
        {"folder", dir, false, ""},
        {"link loop", folder + "/loop-a", false, ""},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both possible holders are reset for each row, and the content carries a running number,
        // so a result left by an earlier row cannot pass.
        writeBytes(wxString::FromUTF8(real), {'o', 'l', 'd'});
        writeBytes(wxString::FromUTF8(deep), {'o', 'l', 'd'});
        const std::string content = "content " + std::to_string(++round);
        const bool link = fs::is_symlink(c.target);
        const std::string linkText = link ? fs::read_symlink(c.target).string() : "";
        EXPECT_EQ(kwxAtomicWrite(wxString::FromUTF8(c.target), content.data(), content.size()), c.written);
        if (c.written) {
            const Bytes back = readBytes(wxString::FromUTF8(c.holder));
            EXPECT_EQ(std::string(back.begin(), back.end()), content);
        }
        // Checked for refused targets as well: a rename over the link's own name would have
        // replaced it with a regular file.
        if (link) {
            EXPECT_TRUE(fs::is_symlink(c.target)) << "the link itself stays";
            EXPECT_EQ(fs::read_symlink(c.target).string(), linkText);
        }
    }
    // The refused targets must still be what they were, since replacing by rename would turn a
    // device or pipe into a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(dir));
    // The walk includes the sub-folder, because a temporary file may be created beside the link's
    // destination and not beside the link.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// A killed writer leaves its temporary file; the next write of the same target
// removes those whose process is gone, and nothing else.
TEST(kwxAtomicWrite, StaleTemporariesOfDeadWritersAreRemoved)
{
    namespace fs = std::filesystem;
    const std::string folder = testFolder("atomic-stale");
    // The child ends at once and is waited for, which yields a process id that no longer exists.
    // Without the wait it would remain as a zombie and still count as existing.
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    // The parent of the test program serves as a process that is alive but is not the writer
    // itself.
    const std::string deadPid = std::to_string(dead), livePid = std::to_string(getppid());
    const std::string ownPid = std::to_string(getpid());

    struct Case
    {
        std::string name;
        bool removed;
    };
    // A removable name is the target's name, ".tmp-", the id of a dead process, a dash and a
    // number, with nothing after it. Each row that stays breaks just one part of this, such as
    // "-1x" with a letter at the end.
    const Case cases[] = {
        {"big.bank.tmp-" + deadPid + "-0", true},
        {"big.bank.tmp-" + deadPid + "-417", true},
        {"big.bank.tmp-" + livePid + "-3", false}, // its writer may still be at work
        {"big.bank.tmp-" + ownPid + "-999999", false},
        {"other.bank.tmp-" + deadPid + "-1", false}, // another target's
        {"big.bank.tmp-" + deadPid + "-", false},    // not our pattern
        {"big.bank.tmp-" + deadPid + "-1x", false},
        {"big.bank.tmp-x-1", false},
        {"big.bank.tmp-" + deadPid, false},
        {"big.bank.old", false},
    };
    for (const Case& c : cases)
        writeBytes(wxString::FromUTF8(folder + "/" + c.name), {1, 2, 3});
    // The clean-up is part of an ordinary successful write; no separate call is made for it.
    ASSERT_TRUE(kwxAtomicWrite(wxString::FromUTF8(folder + "/big.bank"), "new", 3));
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder + "/" + c.name), !c.removed) << c.name;
}

// Every way of opening a path to read refuses what is not a regular file at
// once, instead of waiting for a writer that may never come.
TEST(kwxFile, FifosAndDevicesAreRefusedWithoutBlocking)
{
    const std::string fifo = testPath(kFolder, "impulse.wav").utf8_string();
    ASSERT_TRUE(makeFifo(fifo));
    const wxString path = wxString::FromUTF8(fifo);
    // The table includes a value that is no enumerator, because it falls back to reading and must
    // be refused in the same way.
    const struct
    {
        const char* name;
        kwxFile::kwxOpenMode mode;
    } modes[] = {{"read", kwxFile::kwxRead},
                 {"read and write", kwxFile::kwxReadWrite},
                 {"create empty, then read and write", kwxFile::kwxCreateReadWrite},
                 {"any other value", static_cast<kwxFile::kwxOpenMode>(9)}};
    for (const auto& m : modes) {
        // The open runs through runBesideFifo because a plain open of a pipe for reading waits
        // until a writer appears.
        const bool opened = runBesideFifo(fifo, [&] { return kwxFile(path, m.mode).IsOpened(); });
        EXPECT_FALSE(opened) << m.name;
    }
    EXPECT_FALSE(runBesideFifo(fifo, [&] { return kwxFile(fifo.c_str(), wxFile::read).IsOpened(); }));
    // A pipe has no size to report, so it gives 0 just as a missing file does.
    EXPECT_EQ(runBesideFifo(fifo, [&] { return kwxGetFileSize(path); }), 0);
    EXPECT_EQ(runBesideFifo(fifo, [&] { return describeProblemWithFile(path); }),
              "The file " + path + "\ncan't be opened. Please check the file permissions.");
    // The readers built on top must refuse the pipe too, so the check cannot sit in kwxFile's
    // callers alone.
    EXPECT_FALSE(runBesideFifo(fifo, [&] {
        kwxmmFileHandling reader(path, kwxmmFileHandling::kKindRiff, false, true);
        return reader.IsOpened();
    }));
    EXPECT_FALSE(runBesideFifo(fifo, [&] {
        kwxWaveContent<float> content;
        return static_cast<bool>(kwxReadWaveFile(path, content, 100));
    }));
    EXPECT_FALSE(kwxFile("/dev/zero", kwxFile::kwxRead).IsOpened()) << "a device is no file either";
    EXPECT_EQ(kwxOpenRegularFile("/dev/null"), -1);

    // A regular file still opens in every reading mode, also through a link.
    const wxString fine = testPath(kFolder, "regular");
    writeBytes(fine, {1, 2, 3});
    // A link left by an earlier run has to go first, because create_symlink throws if the name
    // exists.
    std::filesystem::remove(testPath(kFolder, "link").utf8_string());
    std::filesystem::create_symlink(fine.utf8_string(), testPath(kFolder, "link").utf8_string());
    // One of these modes empties the file on opening, so only the opening is checked here and not
    // the content.
    for (const auto& m : modes)
        EXPECT_TRUE(kwxFile(testPath(kFolder, "link"), m.mode).IsOpened()) << m.name;
    std::filesystem::remove(fifo);
}
