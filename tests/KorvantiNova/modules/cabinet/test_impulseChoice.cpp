// Choosing a cabinet impulse: the library as the panel lists it, stored names
// in other letter case or with backslashes, names too long for the preset, and
// the FIR built before the engine lock is taken.
#include "cabinetTestKit.h"
#include "convolver.h"
#include "kvnImpulseLibrary.h"
#include "kwxFakeModuleEngine.h"
#include "kwxFifoGuard.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

void writeImpulse(const wxString& path, int frames = 64, double decay = 8.0)
{
    std::vector<float> ir(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        ir[static_cast<std::size_t>(i)] = static_cast<float>(std::exp(-i / decay) * std::cos(i * 0.7));
    ASSERT_TRUE(kvnWriteWave(path, ir, 1, 48000, path.EndsWith(".ewav") ? 3 : 0));
}

std::unique_ptr<convolver<float, 0>> makeCabinet(kwxFakeModuleEngine& engine)
{
    auto m = std::unique_ptr<convolver<float, 0>>(
        static_cast<convolver<float, 0>*>(convolver<float, 0>::allocator(&engine)));
    m->postCtor();
    return m;
}

// A library with nested folders, a hidden folder, a symbolic link that loops
// back to the top and a linked file.
wxString makeLibrary()
{
    const wxString lib = kvnTestSharedDir() + "/impulses";
    writeImpulse(lib + "/Room/Hall.wav");
    writeImpulse(lib + "/Collection/Cab/Mic.ewav");
    writeImpulse(lib + "/zeta.ewav");
    writeImpulse(lib + "/alpha.wav");
    writeImpulse(lib + "/Collection/Cab/b.ewav");
    writeImpulse(lib + "/.hidden/x.ewav");
    writeImpulse(lib + "/notes.txt");
    EXPECT_EQ(symlink("..", (lib + "/Collection/loop").utf8_str()), 0);
    EXPECT_EQ(symlink((lib + "/alpha.wav").utf8_str(), (lib + "/linked.wav").utf8_str()), 0);
    return lib;
}

} // namespace

TEST(ImpulseLibrary, ListsEwavFirstSortedWithoutFollowingLinks)
{
    const wxString lib = makeLibrary();
    const std::vector<KvnImpulseEntry> list = kvnListImpulseLibrary(lib);
    const std::vector<std::pair<const char*, const char*>> expected = {
        {".hidden | x", ".hidden/x.ewav"},
        {"Collection | Cab | b", "Collection/Cab/b.ewav"},
        {"Collection | Cab | Mic", "Collection/Cab/Mic.ewav"},
        {"zeta", "zeta.ewav"},
        {"alpha.wav", "alpha.wav"},
        {"Room | Hall.wav", "Room/Hall.wav"},
    };
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].text, expected[i].first) << i;
        EXPECT_EQ(list[i].path, expected[i].second) << i;
    }
    // A trailing separator on the root changes nothing; no root, no items.
    EXPECT_EQ(kvnListImpulseLibrary(lib + "/").size(), expected.size());
    EXPECT_TRUE(kvnListImpulseLibrary(lib + "/missing").empty());
}

TEST(ImpulseLibrary, DisplayTextOfAPath)
{
    EXPECT_EQ(kvnImpulseDisplayText("Collection/Cab/Mic.ewav"), "Collection | Cab | Mic");
    EXPECT_EQ(kvnImpulseDisplayText("Room/Hall.wav"), "Room | Hall.wav");
    EXPECT_EQ(kvnImpulseDisplayText("a\\b.ewav"), "a | b");
}

TEST(ImpulseLibrary, StoredNamesResolveIgnoringCaseWithBackslashes)
{
    const wxString lib = makeLibrary();
    struct Case
    {
        const char* stored;
        const char* found; // empty: none
    };
    const Case cases[] = {
        {"collection\\cab\\MIC.EWAV", "Collection/Cab/Mic.ewav"},
        {"Collection/Cab/Mic.ewav", "Collection/Cab/Mic.ewav"},
        {"ROOM/hall.WAV", "Room/Hall.wav"},
        {"Room/Hall.wav/", "Room/Hall.wav"},
        {"room", ""},                       // a folder is not a file
        {"Collection/loop/zeta.ewav", ""},  // links are not followed
        {"../impulses/zeta.ewav", ""},      // the library only
        {"Room/Nothing.wav", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        wxString found;
        EXPECT_EQ(kvnResolveImpulseIgnoringCase(lib, c.stored, found), *c.found != '\0') << c.stored;
        EXPECT_EQ(found, c.found) << c.stored;
    }
}

TEST(ImpulseChoice, ACaseDifferentStoredNameLoadsTheLibraryFile)
{
    const wxString lib = makeLibrary();
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet(engine);
    m->prepare();
    kwxLogAndMessageCapture log;
    ASSERT_TRUE(m->paramToCore(KVN_CAB_NAME, wxString("collection\\cab\\MIC.EWAV")));
    ASSERT_NE(m->getFir(), nullptr);
    EXPECT_GT(m->getFir()->getLength(), 0);
    wxString stored;
    m->paramFromCore(KVN_CAB_NAME, stored);
    EXPECT_EQ(stored, "collection\\cab\\MIC.EWAV"); // the preset keeps what it was given
    EXPECT_EQ(log.countType(ULX_LOG_WARNING), 0);
    m->unprepare();
}

TEST(ImpulseChoice, ANameTooLongForTheFieldIsRefusedWithAMessage)
{
    const wxString dir = kvnTestSharedDir();
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet(engine);
    m->prepare();
    const wxString fits = "/" + wxString('a', KVN_IMPULSE_NAME_MAX_UNITS - 1);
    const wxString tooLong = fits + "b";
    EXPECT_TRUE(kvnImpulseNameFits(fits));
    EXPECT_FALSE(kvnImpulseNameFits(tooLong));
    m->paramToCore(KVN_CAB_RELATIVE, false);
    {
        kwxLogAndMessageCapture log;
        EXPECT_TRUE(m->paramToCore(KVN_CAB_NAME, fits));
        wxString stored;
        m->paramFromCore(KVN_CAB_NAME, stored);
        EXPECT_EQ(stored, fits);
        for (const kwxMessageRecord& r : log.messages)
            EXPECT_EQ(r.text.find("too long"), std::string::npos);
    }
    kwxLogAndMessageCapture log;
    EXPECT_FALSE(m->paramToCore(KVN_CAB_NAME, tooLong));
    wxString stored;
    m->paramFromCore(KVN_CAB_NAME, stored);
    EXPECT_EQ(stored, fits); // the previous name stays, not a cut-off one
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].text.find("too long"), std::string::npos);
    m->unprepare();
}

// The FIR is built apart from the record: each switch still ends with the FIR
// for the settings stored.
TEST(ImpulseChoice, EachImpulseSettingInstallsTheFirOfTheNewSettings)
{
    const wxString dir = kvnTestSharedDir();
    writeImpulse(dir + "/impulses/one.wav");
    writeImpulse(dir + "/impulses/long.wav", 4800, 600.0);
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet(engine);
    m->prepare();
    ASSERT_TRUE(m->paramToCore(KVN_CAB_NAME, wxString("one.wav")));
    const kwxcConvolver<float, 0>* before = m->getFir();
    ASSERT_NE(before, nullptr);
    const int shortLength = before->getLength();

    // Each of the three impulse parameters gives a new FIR for the new settings.
    ASSERT_TRUE(m->paramToCore(KVN_CAB_NAME, wxString("long.wav")));
    EXPECT_GT(m->getFir()->getLength(), shortLength);
    const int full = m->getFir()->getLength();
    ASSERT_TRUE(m->paramToCore(KVN_CAB_HALF_RATE, true));
    EXPECT_TRUE(m->isHalfRate());
    EXPECT_LT(m->getFir()->getLength(), full);
    ASSERT_TRUE(m->paramToCore(KVN_CAB_HALF_RATE, false));
    EXPECT_EQ(m->getFir()->getLength(), full);
    ASSERT_TRUE(m->paramToCore(KVN_CAB_HI_RES, true));
    bool hiRes = false;
    m->paramFromCore(KVN_CAB_HI_RES, hiRes);
    EXPECT_TRUE(hiRes);
    EXPECT_GE(m->getFir()->getLength(), full);
    m->unprepare();
}

// A cabinet that names a FIFO (in the library or by its full path) loads no
// impulse and says why at once, instead of waiting for a writer for ever.
TEST(ImpulseChoice, AFifoNamedAsTheImpulseIsRefusedWithoutBlocking)
{
    const wxString dir = kvnTestSharedDir();
    std::filesystem::create_directories((dir + "/impulses").utf8_string());
    const std::string fifo = (dir + "/impulses/x.wav").utf8_string();
    ASSERT_TRUE(kwxtest::makeFifo(fifo));
    const struct
    {
        const char* name;
        bool relative;
        wxString stored;
    } cases[] = {{"in the library", true, "x.wav"}, {"by its full path", false, wxString::FromUTF8(fifo)}};
    kwxFakeModuleEngine engine(48000.0f);
    auto m = makeCabinet(engine);
    m->prepare();
    for (const auto& c : cases) {
        kwxLogAndMessageCapture log;
        m->paramToCore(KVN_CAB_RELATIVE, c.relative);
        kwxtest::runBesideFifo(fifo, [&] { return m->paramToCore(KVN_CAB_NAME, c.stored); });
        EXPECT_TRUE(m->getFir() == nullptr || m->getFir()->getLength() == 0) << c.name;
        bool told = false;
        for (const kwxMessageRecord& r : log.messages)
            told = told || r.text.find("can't be opened") != std::string::npos;
        EXPECT_TRUE(told) << c.name;
        // Preparing again (a new rate, a new program) reads the name again.
        kwxtest::runBesideFifo(fifo, [&] {
            m->unprepare();
            m->prepare();
            return 0;
        });
    }
    m->unprepare();
    std::filesystem::remove(fifo);
}
