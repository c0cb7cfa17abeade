/*
 * Checks how folder roots are composed from strings, environment variables and the path of the
 * running image, and how installed data is copied into a user's folder. The composing functions
 * get all their inputs as arguments and are checked with tables of examples, while the setup
 * functions read the environment, fill globals such as g_sharedDirectory and create folders.
 * Environment and globals belong to the whole process, so a test that changes a variable puts it
 * back and runs the setup again where a global depends on it. The larger seeding tests build a
 * source tree with makeInstalledTree, seed it from child processes or threads, and compare the
 * copies with their sources in expectComplete.
 */
#include "kwxDirectories.h"
#include "kwxFifoGuard.h"
#include "kwxTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kwxtest;

TEST(kwxDirectories, ShaveOffToSlash)
{
    // The cut is made at the last slash of either kind, and the slash goes with it. "/a/b/"
    // therefore loses only its trailing slash, and a name without a slash becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/c", "/a/b"}, {"/a/b/", "/a/b"}, {"abc", ""}, {"C:\\x\\y", "C:\\x"}, {"/", ""}, {"", ""}};
    for (const auto& [in, out] : cases) {
        wxString s = in;
        kwxShaveOffToSlash(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(kwxDirectories, BinaryRootsFromImagePaths)
{
    struct Case
    {
        const char* image;
        const char* binary;
        const char* above;
    };
    // The binary root is the image path less three components, and the folder above is that less
    // one more. "/a/x/y/z" gives "/a" and then an empty string, while "/x/y/z" is already used up
    // by the first cut.
    const Case cases[] = {
        {"/Applications/KorvantiLive.app/Contents/MacOS/KorvantiLive", "/Applications/KorvantiLive.app", "/Applications"},
        {"/x/y/z", "", ""},
        {"/a/x/y/z", "/a", ""},
    };
    for (const Case& c : cases) {
        // The outputs start with a text that no row expects, so a result that should be empty but
        // was never assigned shows up.
        wxString bin = "unchanged", above = "unchanged";
        kwxComposeBinaryRoots(c.image, bin, above);
        EXPECT_EQ(bin, c.binary) << c.image;
        EXPECT_EQ(above, c.above) << c.image;
    }
    EXPECT_EQ(kwxComposeResourceRoot(wxString("/Applications/KorvantiLive.app") + "/Contents/Resources", ""),
              "/Applications/KorvantiLive.app/Contents/Resources");
}

TEST(kwxDirectories, ResourceAndUserRoots)
{
    // Slashes around the sub-folder make no difference: the result has one slash between the parts
    // and none at the end.
    for (const char* sub : {"skins", "/skins", "/skins/"})
        EXPECT_EQ(kwxComposeResourceRoot("/data/Korvanti LXpr", sub), "/data/Korvanti LXpr/skins") << sub;
    EXPECT_EQ(kwxComposeResourceRoot("/data/Korvanti LXpr", ""), "/data/Korvanti LXpr");
    // An empty root stays empty. Joining it with the sub-folder would give "/skins", a folder at
    // the top of the file system.
    EXPECT_EQ(kwxComposeResourceRoot("", "skins"), "");
    EXPECT_EQ(kwxComposeUserLocal("/home/ann", "Korvanti/"), "/home/ann/Library/Application Support/Korvanti");
    EXPECT_EQ(kwxComposeUserLocal("/home/ann/", "x"), "/home/ann/Library/Application Support/x");
}

TEST(kwxDirectories, SharedRootFollowsTheEnvironmentRules)
{
    const wxString product = "Korvanti LXpr", maker = "Tarvex Electronics";
    // The first argument wins and is used as it stands, less a trailing slash, with no maker or
    // product added. Next comes the second argument with maker and product appended, and last the
    // home folder with .local/share.
    EXPECT_EQ(kwxComposeSharedRoot("/tmp/k/", "/xdg", "/home/ann", product, maker), "/tmp/k");
    EXPECT_EQ(kwxComposeSharedRoot("", "/xdg/data", "/home/ann", product, maker),
              "/xdg/data/Tarvex Electronics/Korvanti LXpr");
    EXPECT_EQ(kwxComposeSharedRoot("", "", "/home/ann", product, maker),
              "/home/ann/.local/share/Tarvex Electronics/Korvanti LXpr");
    // A relative second argument is passed over as if it were empty, because its meaning would
    // change with the working directory.
    EXPECT_EQ(kwxComposeSharedRoot("", "relative/xdg", "/home/ann", product, maker),
              "/home/ann/.local/share/Tarvex Electronics/Korvanti LXpr");
}

TEST(kwxDirectories, SetupUsesTheTestFolderAndCreatesIt)
{
    MessageCapture messages;
    // Kept as a copy, because a later setenv may invalidate the pointer that getenv returned.
    const std::string saved = std::getenv("KORVANTI_SHARED_DIR");
    // Two levels below the test folder, so the setup has to create the parent folder as well as
    // the last one.
    const std::string fresh = testFolder("roots") + "/new/shared";
    setenv("KORVANTI_SHARED_DIR", fresh.c_str(), 1);
    // Names a data folder that this test does not create, so seeding has nothing to add and must
    // not raise a message either.
    setenv("KORVANTI_DATA_DIR", (testFolder("roots") + "/no-install").c_str(), 1);
    EXPECT_EQ(kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics"), wxString::FromUTF8(fresh));
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
    EXPECT_EQ(kwxSetupResourceRootShared(""), wxString::FromUTF8(fresh));
    EXPECT_EQ(g_resourceDirectory, g_sharedDirectory);
    EXPECT_TRUE(messages.texts.empty());

    // A folder that cannot exist: one message, the composed path is kept.
    const std::string blocked = testFolder("roots") + "/file-in-the-way";
    // A regular file where a parent folder is needed makes creating the folder fail whatever
    // rights the user has, which a permission bit would not do for root.
    writeBytes(wxString::FromUTF8(blocked), {1});
    setenv("KORVANTI_SHARED_DIR", (blocked + "/shared").c_str(), 1);
    EXPECT_EQ(kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics"), wxString::FromUTF8(blocked + "/shared"));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Could not find directory \"" + blocked + "/shared\"\nKorvanti LXpr may not be installed properly.");

    // The variables have to be restored first, because the two setup calls compute the globals
    // from them. The shared root comes before the resource root, which is taken from it here.
    setenv("KORVANTI_SHARED_DIR", saved.c_str(), 1);
    unsetenv("KORVANTI_DATA_DIR");
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
    EXPECT_EQ(g_sharedDirectory, wxString::FromUTF8(saved));
}

TEST(kwxDirectories, SeedingCopiesOnlyMissingFiles)
{
    const std::string src = testFolder("seed/install");
    const std::string dst = testFolder("seed") + "/user";
    std::filesystem::create_directories(src + "/skins/default");
    writeBytes(wxString::FromUTF8(src + "/options.ini"), {'a'});
    writeBytes(wxString::FromUTF8(src + "/skins/default/skin.xrc"), {'b', 'c'});
    writeBytes(wxString::FromUTF8(src + "/impulse.wav"), {'d'});
    std::filesystem::create_directories(dst);
    // The user's own options.ini differs from the installed one in content and length, so
    // overwriting it would be noticed.
    writeBytes(wxString::FromUTF8(dst + "/options.ini"), {'u', 's', 'e', 'r'});

    // The return value counts the files copied: three are installed and one is already there,
    // which leaves skin.xrc and impulse.wav.
    EXPECT_EQ(kwxSeedDirectory(wxString::FromUTF8(src), wxString::FromUTF8(dst)), 2);
    EXPECT_EQ(readBytes(wxString::FromUTF8(dst + "/options.ini")), Bytes({'u', 's', 'e', 'r'}));
    EXPECT_EQ(readBytes(wxString::FromUTF8(dst + "/skins/default/skin.xrc")), Bytes({'b', 'c'}));
    EXPECT_EQ(kwxSeedDirectory(wxString::FromUTF8(src), wxString::FromUTF8(dst)), 0) << "a second run copies nothing";
    // A source folder that does not exist counts as nothing to copy, not as an error.
    EXPECT_EQ(kwxSeedDirectory(wxString::FromUTF8(src + "/missing"), wxString::FromUTF8(dst)), 0);

    // Setting up the shared root seeds from the installed data.
    const std::string saved = std::getenv("KORVANTI_SHARED_DIR");
    const std::string fresh = testFolder("seed") + "/fresh";
    setenv("KORVANTI_SHARED_DIR", fresh.c_str(), 1);
    setenv("KORVANTI_DATA_DIR", src.c_str(), 1);
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    EXPECT_TRUE(std::filesystem::exists(fresh + "/skins/default/skin.xrc"));
    setenv("KORVANTI_SHARED_DIR", saved.c_str(), 1);
    unsetenv("KORVANTI_DATA_DIR");
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
}

TEST(kwxDirectories, InstalledDataFromEnvironmentThenSetFolderThenBuildTime)
{
    // A null pointer means the variable was unset, which differs from set but empty. The pointer
    // is kept only for that question, and the text is copied before the variable changes.
    const char* had = std::getenv("KORVANTI_DATA_DIR");
    const std::string saved = had != nullptr ? had : "";
    unsetenv("KORVANTI_DATA_DIR");
    // Read with the variable unset and before this test sets a folder, so it serves as the
    // expected fallback of the last two rows.
    const wxString buildTime = kwxInstalledDataDirectory();
    EXPECT_TRUE(buildTime.EndsWith("/share/korvanti")) << buildTime;
    // The rows give the order of precedence: the environment beats the folder set by the program,
    // and that beats the build-time folder. An empty string counts as not given in both places, as
    // the last row shows.
    struct Case
    {
        const char* environment; // null: unset
        const char* set;
        wxString expected;
    } cases[] = {
        {"/env/data", "/bundle/data", "/env/data"},
        {nullptr, "/bundle/data", "/bundle/data"},
        {nullptr, "", buildTime},
        {"", "", buildTime},
    };
    for (const Case& c : cases) {
        if (c.environment != nullptr)
            setenv("KORVANTI_DATA_DIR", c.environment, 1);
        else
            unsetenv("KORVANTI_DATA_DIR");
        kwxSetInstalledDataDirectory(wxString::FromUTF8(c.set));
        EXPECT_EQ(kwxInstalledDataDirectory(), c.expected) << (c.environment ? c.environment : "(unset)") << " " << c.set;
    }
    // The set folder outlives this test, so it is cleared to let later callers reach the fallback
    // again.
    kwxSetInstalledDataDirectory(wxString());
    if (had != nullptr)
        setenv("KORVANTI_DATA_DIR", saved.c_str(), 1);
    else
        unsetenv("KORVANTI_DATA_DIR");
}

TEST(kwxDirectories, DataBesideTheImageFollowsTheInstalledLayout)
{
    using Folders = std::vector<wxString>;
    // The file name and its folder are dropped and share/korvanti is added:
    // "/usr/bin/KorvantiLive" leaves "/usr".
    EXPECT_EQ(kwxDataFoldersBesideImage("/usr/bin/KorvantiLive"), Folders({"/usr/share/korvanti"}));
    EXPECT_EQ(kwxDataFoldersBesideImage("/opt/k/bin/KorvantiLive"), Folders({"/opt/k/share/korvanti"}));
    // A plug-in sits one level deeper than a program, so two candidates come back, the nearer one
    // first.
    EXPECT_EQ(kwxDataFoldersBesideImage("/opt/k/lib/vst/libKorvantiVST.so"),
              Folders({"/opt/k/lib/share/korvanti", "/opt/k/share/korvanti"}));
    EXPECT_EQ(kwxDataFoldersBesideImage("/home/ann/src/build/KorvantiNova_Live_All/KorvantiLive"),
              Folders({"/home/ann/src/build/share/korvanti"}));
    // An image directly under the root, a bare name and an empty path have no folder to drop, so
    // there are no candidates instead of a guess such as "/share/korvanti".
    EXPECT_EQ(kwxDataFoldersBesideImage("/KorvantiLive"), Folders());
    EXPECT_EQ(kwxDataFoldersBesideImage("KorvantiLive"), Folders());
    EXPECT_EQ(kwxDataFoldersBesideImage(""), Folders());
}

TEST(kwxDirectories, BinaryRootOfThisProcess)
{
    // The test binary's path less three components: whatever it is, the
    // folder above is that minus one more.
    const wxString bin = kwxSetupBinaryRoot();
    // A path too short to cut also passes: both roots are then empty, and shaving an empty string
    // leaves it empty.
    wxString above = bin;
    kwxShaveOffToSlash(above);
    EXPECT_EQ(g_binaryDirectory, bin);
    EXPECT_EQ(g_binaryDirectorySame, above);
}

namespace {

// An installed data tree of many files in nested folders, each with its own bytes.
std::vector<std::string> makeInstalledTree(const std::string& root, int files)
{
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i) {
        // The index modulo three picks the folder: file 0 becomes skins/0.dat, file 1
        // impulses/cab/1.dat and file 2 just 2.dat. The names returned are relative, so they fit
        // both source and destination.
        const std::string rel =
            (i % 3 == 0 ? "skins/" : i % 3 == 1 ? "impulses/cab/" : "") + std::to_string(i) + ".dat";
        std::filesystem::create_directories(std::filesystem::path(root + "/" + rel).parent_path());
        // Sizes differ by one byte from file to file and the first byte follows the index, so a
        // cut or swapped copy cannot compare equal. File 3 has 4099 bytes that begin 3, 10, 17.
        Bytes b(4096 + static_cast<size_t>(i));
        for (size_t k = 0; k < b.size(); ++k)
            b[k] = static_cast<unsigned char>(k * 7 + static_cast<size_t>(i));
        writeBytes(wxString::FromUTF8(root + "/" + rel), b);
        names.push_back(rel);
    }
    return names;
}

// Counts regular files below a folder, either those with ".tmp-" in the name or those without. It
// may run while another process changes the tree: the error_code forms do not throw, an error ends
// the walk with the count so far, and a missing folder gives 0.
int countEntries(const std::string& root, bool temporary)
{
    int n = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const bool isTemp = it->path().filename().string().find(".tmp-") != std::string::npos;
        if (it->is_regular_file(ec) && isTemp == temporary)
            ++n;
    }
    return n;
}

// Compares the listed files byte by byte and requires that no temporary is left anywhere in the
// destination. Files that are not in the list are not reported, so callers can leave out a name
// that differs on purpose.
void expectComplete(const std::string& src, const std::string& dst, const std::vector<std::string>& names,
                    const char* what)
{
    for (const std::string& rel : names)
        EXPECT_EQ(readBytes(wxString::FromUTF8(dst + "/" + rel)), readBytes(wxString::FromUTF8(src + "/" + rel)))
            << what << ": " << rel;
    EXPECT_EQ(countEntries(dst, true), 0) << what << ": temporary files left";
}

// Runs one seeding in a forked child, and the caller has to wait for the returned process id. The
// exit status is too narrow for a file count, so it only tells whether the result was
// non-negative. The child leaves through _exit so that it does not run the exit handlers or flush
// the buffers inherited from the test program.
pid_t seedInChild(const std::string& src, const std::string& dst)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(kwxSeedDirectory(wxString::FromUTF8(src), wxString::FromUTF8(dst)) >= 0 ? 0 : 1);
    return pid;
}

} // namespace

// A seeding killed at any point leaves no file under its final name that is
// not whole, and the next seeding completes the folder and clears what the
// killed one left.
TEST(kwxDirectories, SeedingKilledMidwayIsCompletedByTheNext)
{
    const std::string src = testFolder("seedkill/install");
    // The number of files decides how long the child is at work, and so how well the polling below
    // can catch it midway.
    const std::vector<std::string> names = makeInstalledTree(src, 600);
    const struct
    {
        const char* name;
        bool temporary; // kill at the first file under a temporary name, or under its own
    } cases[] = {{"while copying", true}, {"while naming", false}};
    for (const auto& c : cases) {
        const std::string dst = testFolder("seedkill") + "/user-" + (c.temporary ? "copying" : "naming");
        std::filesystem::remove_all(dst);
        const pid_t pid = seedInChild(src, dst);
        ASSERT_GT(pid, 0);
        // Stays -1 if the polling never sees a matching file, which then fails the check for 0
        // below.
        int named = -1;
        // The number of tries is bounded, so a child that creates nothing cannot hang the test.
        for (int spin = 0; spin < 2000000; ++spin) {
            if (countEntries(dst, c.temporary) > 0) {
                ::kill(pid, SIGKILL);
                // Taken while the folder holds what the interrupted child left. In the copying
                // case it must be 0, since files get their final names only after the last copy is
                // done.
                named = countEntries(dst, false);
                break;
            }
        }
        // After the wait the child is certainly gone and the folder no longer changes, so the
        // checks below look at a settled state.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Only the first case can insist on death by signal. Once final names appear the child may
        // finish before the signal arrives, and the kill then does nothing because the child has
        // not been waited for yet.
        if (c.temporary) {
            EXPECT_TRUE(WIFSIGNALED(status)) << c.name;
            EXPECT_EQ(named, 0) << "no name is given before every copy is synced";
        }
        // Every file that has its name is whole.
        for (const std::string& rel : names) {
            const wxString copy = wxString::FromUTF8(dst + "/" + rel);
            // A missing file is allowed here, as it is the next seeding's work; a partial one is
            // not.
            if (std::filesystem::exists(copy.utf8_string())) {
                EXPECT_EQ(readBytes(copy), readBytes(wxString::FromUTF8(src + "/" + rel))) << c.name << ": " << rel;
            }
        }
        // The exact count depends on how many files had their names when the child died, so only
        // failure is ruled out.
        EXPECT_GE(kwxSeedDirectory(wxString::FromUTF8(src), wxString::FromUTF8(dst)), 0);
        expectComplete(src, dst, names, c.name);
        EXPECT_EQ(kwxSeedDirectory(wxString::FromUTF8(src), wxString::FromUTF8(dst)), 0) << c.name;
    }
}

TEST(kwxDirectories, TwoProcessesSeedingTogetherDoNoHarm)
{
    const std::string src = testFolder("seedtwo/install");
    const std::vector<std::string> names = makeInstalledTree(src, 300);
    const std::string dst = testFolder("seedtwo") + "/user";
    std::filesystem::remove_all(dst);
    std::filesystem::create_directories(dst + "/skins");
    // This name is also in the source tree, so both children meet a file they must leave alone.
    writeBytes(wxString::FromUTF8(dst + "/skins/0.dat"), {'m', 'i', 'n', 'e'});
    const pid_t first = seedInChild(src, dst);
    const pid_t second = seedInChild(src, dst);
    for (const pid_t pid : {first, second}) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(readBytes(wxString::FromUTF8(dst + "/skins/0.dat")), Bytes({'m', 'i', 'n', 'e'}))
        << "a file already there is never replaced";
    std::vector<std::string> seeded(names.begin(), names.end());
    // The user's version differs from the source on purpose, so it is left out of the comparison.
    // Index 0 always lands in skins, so the name is sure to be found.
    seeded.erase(std::find(seeded.begin(), seeded.end(), "skins/0.dat"));
    expectComplete(src, dst, seeded, "two at once");

    // Within one process too: two engines created together.
    const std::string dst2 = testFolder("seedtwo") + "/threads";
    std::filesystem::remove_all(dst2);
    int counts[2] = {-1, -1};
    // Each thread writes its own element, and both are read only after the joins, so no lock is
    // needed.
    std::thread a([&] { counts[0] = kwxSeedDirectory(wxString::FromUTF8(src), wxString::FromUTF8(dst2)); });
    std::thread b([&] { counts[1] = kwxSeedDirectory(wxString::FromUTF8(src), wxString::FromUTF8(dst2)); });
    a.join();
    b.join();
    // A file counts for the thread that put it in place and for no other. The split may vary, but
    // the sum is 300; double counting would exceed it.
    EXPECT_EQ(counts[0] + counts[1], static_cast<int>(names.size()));
    expectComplete(src, dst2, names, "two threads");
}

TEST(kwxDirectories, SeedingPassesOverWhatIsNoRegularFile)
{
    const std::string src = testFolder("seedfifo/install");
    const std::vector<std::string> names = makeInstalledTree(src, 3);
    // Opening a named pipe to read normally waits for a writer, so a seeding that treated it like
    // a file would hang.
    ASSERT_TRUE(makeFifo(src + "/pipe.dat"));
    const std::string dst = testFolder("seedfifo") + "/user";
    std::filesystem::remove_all(dst);
    // Three copies from four entries: the pipe is neither counted nor turned into a failure of the
    // whole run.
    EXPECT_EQ(runBesideFifo(src + "/pipe.dat",
                            [&] { return kwxSeedDirectory(wxString::FromUTF8(src), wxString::FromUTF8(dst)); }),
              3);
    EXPECT_FALSE(std::filesystem::exists(dst + "/pipe.dat"));
    expectComplete(src, dst, names, "with a FIFO");
}
