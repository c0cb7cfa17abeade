// The editor of the built libKorvantiVST.so in a plain X11 host (our
// kwx_vst_x11host, one process per case): the window style chosen by the host
// identity, the options and the override text, the effect's y offset, the
// size reported before opening, closing twice and closing the effect first.
#include "kwxBuildPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

bool haveDisplay()
{
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the host in a shared directory of its own holding the options text;
// returns its key=value findings (and the session log's text when asked).
std::map<std::string, std::string> runHost(const std::string& options, const std::string& args,
                                           std::string* sessionLog = nullptr,
                                           const std::string& dataDir = KVN_TEST_DATA_DIR)
{
    // A parameterised test's name holds a slash: one folder, not a folder in a folder left behind.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kwx_vst_x11_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (!options.empty())
        std::ofstream(dir / "options.ini") << options;
    // A host held by a dialog is ended (and reads as failed) rather than hanging the run.
    const std::string command = "KORVANTI_SHARED_DIR=" + quote(dir.string()) + " KORVANTI_DATA_DIR="
                                + quote(dataDir) + " GDK_BACKEND=x11 timeout -k 5 100 " + quote(KWX_VST_X11HOST) + " "
                                + quote(KWX_VST_LIBRARY) + " " + args;
    std::map<std::string, std::string> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.pop_back();
        const auto eq = l.find('=');
        if (eq != std::string::npos)
            out[l.substr(0, eq)] = l.substr(eq + 1);
    }
    out["exit"] = std::to_string(pclose(pipe));
    if (sessionLog != nullptr) {
        std::ifstream in(dir / "Session.htm");
        sessionLog->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(dir);
    return out;
}

struct StyleCase
{
    const char* name;
    const char* args;     // product, VST version, extras
    const char* options;  // options.ini text
    const char* style;    // "wrapped" or "floating"
    const char* placed;   // floating only: offset from the host at creation
    const char* follows;  // floating only: "1" with emulated movements
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

const char* kOverrideOptions = "[options]\nvst_override_style_2 = true\nvst_standard_style = false\n";

const StyleCase kStyleCases[] = {
    {"OtherHostWraps", "'Somehost' 2400 offset-y=4", "", "wrapped", nullptr, nullptr},
    {"OptionsIgnoredWithoutSwitch", "'Somehost' 2400", "[options]\nvst_standard_style = false\n", "wrapped",
     nullptr, nullptr},
    {"TrackhostFloatsAndFollows", "'Trackhost 7' 2400 offset-y=4", "", "floating", "0,4", "1"},
    {"StudiohostBelow24FloatsAndFollows", "'Mystudiohost' 2300 offset-y=4", "", "floating", "0,4", "1"},
    {"Studiohost24FloatsStillAtNine", "'Mystudiohost' 2400 offset-y=4", "", "floating", "0,9", "0"},
    {"OptionsFloatWithoutMovements", "'Somehost' 2400", kOverrideOptions, "floating", "0,0", "0"},
    {"OverrideTextStayOnTopAlone", "'Trackhost 7' 2400 override=bStayOnTop", "", "floating", "0,0", "0"},
};

class VstEditorX11 : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(VstEditorX11, WindowStyle)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    const StyleCase& c = GetParam();
    auto r = runHost(c.options, c.args);
    ASSERT_EQ(r["survived"], "1") << "exit " << r["exit"];
    // (top, left, bottom, right) = (0, 0, GUI height, GUI width), and the
    // editor's window has that size.
    int top = -1, left = -1, height = 0, width = 0;
    ASSERT_EQ(std::sscanf(r["rect_before_open"].c_str(), "%d,%d,%d,%d", &top, &left, &height, &width), 4);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(left, 0);
    EXPECT_GT(width, 100);
    EXPECT_GT(height, 100);
    EXPECT_EQ(r["opened"], "1");
    EXPECT_EQ(r["style"], c.style);
    EXPECT_EQ(r["above"], "1");
    EXPECT_EQ(r["editor_size"], std::to_string(width) + "x" + std::to_string(height));
    EXPECT_EQ(r["draw_while_open"], "done");
    // The product's rack: skin pictures in many colours, not the plain stand-in.
    EXPECT_GT(std::atoi(r["editor_colours"].c_str()), 1000) << r["editor_colours"];
    EXPECT_LT(std::atoi(r["plain_share"].c_str()), 5) << r["plain_share"];
    if (std::string(c.style) == "wrapped") {
        EXPECT_EQ(r["editor_offset"], "0,0");
    } else {
        EXPECT_EQ(r["placed_offset"], c.placed);
        EXPECT_EQ(r["follows"], c.follows);
    }
    EXPECT_EQ(r["editor_after_close"], "gone");
    EXPECT_EQ(r["host_children_after_close"], "0");
}

INSTANTIATE_TEST_SUITE_P(Hosts, VstEditorX11, ::testing::ValuesIn(kStyleCases),
                         [](const ::testing::TestParamInfo<StyleCase>& info) { return info.param.name; });

// With the log on, the editor's opening says after its window settings
// whether the host's window is composited: whether a compositing manager
// draws the screen, as the host saw it.
TEST(VstEditorX11Log, TheOpeningLogsWhetherTheParentWindowIsComposited)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    std::string log;
    auto r = runHost("[options]\nlog = true\n", "'Somehost' 2400", &log);
    ASSERT_EQ(r["survived"], "1") << "exit " << r["exit"];
    EXPECT_EQ(r["opened"], "1");
    const bool composited = r["composited"] == "1";
    const std::string said = composited ? "Parent window is composited" : "Parent window is NOT composited";
    const std::string other = composited ? "Parent window is NOT composited" : "Parent window is composited";
    const auto settings = log.find("Window settings: Override: No");
    const auto line = log.find(said);
    ASSERT_NE(settings, std::string::npos);
    ASSERT_NE(line, std::string::npos);
    EXPECT_GT(line, settings);
    EXPECT_EQ(log.find(said, line + 1), std::string::npos);
    EXPECT_EQ(log.find(other), std::string::npos);
}

TEST(VstEditorX11Close, ClosingTheEffectWithTheEditorOpenClosesTheWindow)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    for (const char* args : {"'Somehost' 2400 effect-first", "'Trackhost 7' 2400 effect-first"}) {
        auto r = runHost("", args);
        EXPECT_EQ(r["opened"], "1") << args;
        EXPECT_EQ(r["editor_after_effect_close"], "gone") << args;
        EXPECT_EQ(r["survived"], "1") << args;
        EXPECT_EQ(r["exit"], "0") << args;
    }
}

// The toolkit ends with the last effect; a later effect's editor starts it
// again and still finds the skin the first one loaded.
TEST(VstEditorX11Close, ANewEffectAfterTheLastOneShowsTheRackAgain)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    auto r = runHost("", "'Somehost' 2400 again");
    EXPECT_GT(std::atoi(r["editor_colours"].c_str()), 1000);
    EXPECT_GT(std::atoi(r["again_colours"].c_str()), 1000) << r["again_colours"];
    // The size asked between the two, while the toolkit is down, is the same.
    EXPECT_EQ(r["again_rect"], r["rect_before_open"]);
    EXPECT_EQ(r["survived"], "1");
    EXPECT_EQ(r["exit"], "0");
}

// The host closes the editor while the rack's skinned message is open (the
// host's events run inside that message's loop): the loop is ended and
// unwinds before the GUI goes, and the editor opens again with the rack.
// Freed memory is overwritten, so that a use after free shows.
TEST(VstEditorX11Close, ClosingUnderAnOpenMessageEndsItFirstAndOpensAgain)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    setenv("MALLOC_PERTURB_", "165", 1);
    auto r = runHost("", "'Somehost' 2400 close-under-message");
    unsetenv("MALLOC_PERTURB_");
    EXPECT_EQ(r["message_shown"], "1");
    EXPECT_EQ(r["closed_under_message"], "1");
    EXPECT_EQ(r["editor_after_close_under_message"], "gone");
    EXPECT_GT(std::atoi(r["reopened_colours"].c_str()), 1000);
    EXPECT_EQ(r["editor_after_close"], "gone");
    EXPECT_EQ(r["survived"], "1");
    EXPECT_EQ(r["exit"], "0");
}

// The host closes the editor while a model editor (the tube editor opened
// from the amplifier's tweak overview) is open: two loops, one inside the
// other. Both end, innermost first, no window of them stays, and the editor
// opens again with the rack. Freed memory is overwritten.
TEST(VstEditorX11Close, ClosingUnderATweakEditorEndsBothLoopsAndOpensAgain)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    setenv("MALLOC_PERTURB_", "165", 1);
    auto r = runHost("", "'Somehost' 2400 close-under-tweak");
    unsetenv("MALLOC_PERTURB_");
    EXPECT_EQ(r["tweak_overview_shown"], "1");
    EXPECT_EQ(r["model_editor_shown"], "1");
    EXPECT_EQ(r["closed_under_tweak"], "1");
    EXPECT_EQ(r["editor_after_close_under_tweak"], "gone");
    EXPECT_EQ(r["overview_after_close_under_tweak"], "gone");
    EXPECT_EQ(r["windows_left_under_tweak"], "0");
    EXPECT_GT(std::atoi(r["reopened_colours"].c_str()), 1000);
    EXPECT_EQ(r["editor_after_close"], "gone");
    EXPECT_EQ(r["survived"], "1");
    EXPECT_EQ(r["exit"], "0");
}

// The library installed without its data (an empty data folder, so an
// empty shared folder and no skin): the editor's open shows one message and
// returns, and the editor opens. The host closes every box as it shows.
// The host closes from a timer of its UI thread (the timer runs inside the
// dialog's loop): the editor under the engine's message a save into the
// factory bank raises, and the effect under the rack's question, its Options,
// that message and a model editor over the tweak overview. Each close
// returns with every dialog gone, nothing freed is touched (the sanitizer
// build checks; elsewhere freed memory is overwritten), and the host lives on.
struct CloseUnderCase
{
    const char* name;
    const char* args;
};

void PrintTo(const CloseUnderCase& c, std::ostream* os) { *os << c.name; }

class VstEditorX11CloseUnder : public ::testing::TestWithParam<CloseUnderCase>
{
};

const CloseUnderCase kCloseUnderCases[] = {
    {"EditorUnderTheSaveMessage", "close-under=save"},
    {"EffectUnderTheSaveMessage", "close-under=save close-op=effect"},
    {"EffectUnderTheQuestion", "close-under=question close-op=effect"},
    {"EffectUnderOptions", "close-under=options close-op=effect"},
    {"EffectUnderATweakEditor", "close-under-tweak close-op=effect"},
};

TEST_P(VstEditorX11CloseUnder, TheCloseReturnsWithItsDialogsGone)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    const CloseUnderCase& c = GetParam();
    setenv("MALLOC_PERTURB_", "165", 1);
    auto r = runHost("", std::string("'Somehost' 2400 ") + c.args);
    unsetenv("MALLOC_PERTURB_");
    if (std::string(c.args).find("tweak") != std::string::npos) {
        EXPECT_EQ(r["tweak_overview_shown"], "1");
        EXPECT_EQ(r["model_editor_shown"], "1");
        EXPECT_EQ(r["closed_under_tweak"], "1");
        EXPECT_EQ(r["overview_after_close_under_tweak"], "gone");
        EXPECT_EQ(r["windows_left_under_tweak"], "0");
    } else {
        EXPECT_EQ(r["dialog_shown"], "1");
        EXPECT_EQ(r["close_returned"], "1");
        EXPECT_EQ(r["windows_left"], "0");
        EXPECT_EQ(r["editor_after_close_under"], "gone");
    }
    if (std::string(c.args).find("close-op=effect") == std::string::npos) {
        EXPECT_GT(std::atoi(r["reopened_colours"].c_str()), 1000);
    }
    EXPECT_EQ(r["survived"], "1");
    EXPECT_EQ(r["exit"], "0");
}

INSTANTIATE_TEST_SUITE_P(Hosts, VstEditorX11CloseUnder, ::testing::ValuesIn(kCloseUnderCases),
                         [](const ::testing::TestParamInfo<CloseUnderCase>& i) { return std::string(i.param.name); });

TEST(VstEditorX11Close, WithoutItsDataOneMessageAndTheOpenReturns)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("kwx_vst_nodata_" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    const std::string shots = std::string(KWX_SCREENSHOT_DIR) + "/vst-without-data-box";
    std::filesystem::create_directories(KWX_SCREENSHOT_DIR);
    auto r = runHost("", "'Somehost' 2400 box-shots=" + quote(shots), nullptr, empty.string());
    std::filesystem::remove_all(empty);
    EXPECT_EQ(r["open_returned"], "1");
    EXPECT_EQ(r["boxes_total"], "1");
    EXPECT_EQ(r["boxes_drawn"], "1");
    EXPECT_NE(r["style"], "none") << "an editor opens after the message";
    EXPECT_EQ(r["exit"], "0");
}

// Fifty openings and closings of the editor while a thread processes audio:
// each shows the editor, and memory stays flat after the caches filled.
TEST(VstEditorX11Close, FiftyOpeningsWithAudioRunningKeepMemoryFlat)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    auto r = runHost("", "'Somehost' 2400 cycles=50");
    EXPECT_EQ(r["cycles_shown"], "50");
    EXPECT_GT(std::atol(r["audio_blocks"].c_str()), 100);
#ifndef KWX_SANITIZER_BUILD
    // The sanitizers hold freed memory back (quarantine); there the leak
    // checker at the host's exit (its status) stands for this.
    EXPECT_LT(std::atol(r["rss_growth_kb"].c_str()), 512) << r["rss_growth_kb"];
#endif
    EXPECT_EQ(r["survived"], "1");
    EXPECT_EQ(r["exit"], "0");
}

TEST(VstEditorX11Close, DrawBeforeTheGuiAndClosingTwiceDoNothing)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    auto r = runHost("", "'Somehost' 2400");
    EXPECT_EQ(r["draw_before_gui"], "done");
    EXPECT_EQ(r["editor_after_close"], "gone");
    EXPECT_EQ(r["exit"], "0");
}

// The screenshots of the editor with the lead program's rack (program 2 of
// the factory bank), wrapped and floating.
TEST(VstEditorX11Shots, WrappedAndFloating)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    std::filesystem::create_directories(KWX_SCREENSHOT_DIR);
    const std::string dir = KWX_SCREENSHOT_DIR;
    auto w = runHost("", "'Somehost' 2400 program=2 shot=" + quote(dir + "/vst-editor-wrapped.png"));
    EXPECT_EQ(w["program"], "2");
    EXPECT_EQ(w["style"], "wrapped");
    EXPECT_GT(std::atoi(w["editor_colours"].c_str()), 1000);
    EXPECT_EQ(w["screenshot"], "1");
    auto f = runHost("", "'Trackhost 7' 2400 program=2 shot=" + quote(dir + "/vst-editor-floating.png"));
    EXPECT_EQ(f["program"], "2");
    EXPECT_EQ(f["style"], "floating");
    EXPECT_GT(std::atoi(f["editor_colours"].c_str()), 1000);
    EXPECT_EQ(f["screenshot"], "1");
}

} // namespace
