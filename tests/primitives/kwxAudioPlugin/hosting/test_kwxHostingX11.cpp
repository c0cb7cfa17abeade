// The plug-in window layer in a real host process: the test host program loads
// the test plug-in with dlopen, gives it a plain Xlib window and reports what it
// finds. Needs a display (run under xvfb-run without a window manager); skipped
// without one.
#include "kwxBuildPath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

#ifdef KWX_SANITIZER_BUILD
// The toolkit keeps process-lifetime allocations that leak checking would
// report; a preloaded library may come before the sanitizer's runtime.
const std::string kSanitizerEnv = "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 ";
#else
// Empty rather than absent, so that runHost builds its command the same way in both builds.
const std::string kSanitizerEnv;
#endif

// What one run of the host program left behind. The tests compare strings from values, so a
// finding the host never printed shows up as a failed comparison and not as a crash of the test.
struct HostRun
{
    std::map<std::string, std::string> values;
    std::string err;
    // Stays -1 if the command could not be started; otherwise the exit code, or 128 plus the
    // signal number.
    int status = -1;

    std::string operator[](const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? "<missing>" : it->second;
    }
};

// Runs one scenario of the host; env is put before the command (env syntax).
HostRun runHost(const std::string& scenario, const std::string& mode = "glib", const std::string& env = "",
            const std::string& shot = "")
{
    // The process id keeps test programs running side by side apart, the serial the runs within
    // one program.
    static int serial = 0;
    const std::string errFile = ::testing::TempDir() + "kwx_host_err_" + std::to_string(getpid()) + "_"
                                + std::to_string(++serial) + ".txt";
    // env comes first because options such as "-u DISPLAY" have to precede the assignments. The
    // paths are in single quotes for the shell and so must not contain one; scenario and mode go
    // in bare and must be single words.
    std::string command = "env " + env + " GDK_BACKEND=x11 GDK_SCALE=1 " + kSanitizerEnv + "'" + KWX_TESTHOST + "' '"
                          + KWX_TESTPLUGIN + "' " + scenario + " " + mode;
    if (!shot.empty())
        command += " '" + shot + "'";
    // Errors go to a file, so the pipe carries findings alone and the host cannot block on a
    // second pipe that nobody reads.
    command += " 2>'" + errFile + "'";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // Only the first '=' splits, since values may hold more:
        // "hints=min+base+size,min=640x360,base=640x360" gives the key "hints" and keeps the rest
        // whole. Lines without '=' are dropped, and a repeated key keeps its last value.
        const auto eq = text.find('=');
        if (eq != std::string::npos)
            run.values[text.substr(0, eq)] = text.substr(eq + 1);
    }
    // pclose waits for the host to end, which is why the error file is read only after it. A crash
    // may arrive as the shell's own exit code or as a signal to the shell's process; both come out
    // the same, for example 139 for signal 11.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(errFile);
    std::stringstream buffer;
    buffer << in.rdbuf();
    run.err = buffer.str();
    std::remove(errFile.c_str());
    return run;
}

// An empty DISPLAY counts as none.
bool haveDisplay() { return std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != 0; }

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which has
// to be the test body itself.
#define REQUIRE_DISPLAY()                                                                          \
    if (!haveDisplay())                                                                            \
    GTEST_SKIP() << "no X display"

// The exit code alone is not enough: toolkit and X messages can be logged by a process that still
// ends with 0, so the error text is searched as well.
void expectCleanEnd(const HostRun& run)
{
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run["host_x_errors"], "0");
    EXPECT_EQ(run.err.find("X Window System error"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("unexpectedly destroyed"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("CRITICAL"), std::string::npos) << run.err;
}

// A floating window's place as a bare X server gives it, moved by as much as
// the window manager moved the host's content from where the host asked for
// it (below the title bar it adds): the window follows the host's content.
std::string followingHost(const HostRun& run, const std::string& key, int hostX, int hostY, const std::string& bare)
{
    // Example: the host asked for (200,100) and a window manager put its content at (205,122). The
    // bare place "220,126,760x448,viewable" then becomes "225,148,760x448,viewable". Without a
    // window manager both differences are 0 and the bare text comes back unchanged.
    int hx = 0, hy = 0, x = 0, y = 0;
    char rest[64] = {};
    // The text returned on failure matches no real place, so the caller's comparison fails and
    // names the key.
    if (std::sscanf(run[("host_" + key).c_str()].c_str(), "%d,%d", &hx, &hy) != 2 ||
        std::sscanf(bare.c_str(), "%d,%d,%63s", &x, &y, rest) != 3)
        return "unreadable " + key;
    return std::to_string(x + hx - hostX) + "," + std::to_string(y + hy - hostY) + "," + rest;
}

// The parameter is the mode word handed to the host program.
class WrappedInHost : public ::testing::TestWithParam<const char*>
{
};

TEST_P(WrappedInHost, ChildAtOriginWithGuiSizeTakesClicksAndLeavesOnClose)
{
    REQUIRE_DISPLAY();
    const HostRun run = runHost("wrapped", GetParam());
    EXPECT_EQ(run["opened"], "1");
    EXPECT_EQ(run["host_children"], "1");
    EXPECT_EQ(run["child_is_ours"], "1");
    EXPECT_EQ(run["child_geometry"], "0,0,640x360");
    EXPECT_EQ(run["host_size"], "640x360");
    EXPECT_EQ(run["hints"], "min+base+size,min=640x360,base=640x360");
    EXPECT_EQ(run["clicks"], "1");
    EXPECT_EQ(run["host_after_close"], "exists");
    EXPECT_EQ(run["host_children_after_close"], "0");
    EXPECT_EQ(run["app_running_after_delete"], "0");
    expectCleanEnd(run);
}

INSTANTIATE_TEST_SUITE_P(Loops, WrappedInHost, ::testing::Values("glib", "idle"));

TEST(HostingX11, HostDestroyingItsWindowFirstCostsNothing)
{
    REQUIRE_DISPLAY();
    for (const char* mode : {"glib", "idle"}) {
        const HostRun run = runHost("host-destroys-first", mode);
        EXPECT_EQ(run["opened"], "1") << mode;
        // A host that crashed before this point leaves the key missing, and expectCleanEnd then
        // shows the signal in the status.
        EXPECT_EQ(run["survived"], "1") << mode;
        expectCleanEnd(run);
    }
}

TEST(HostingX11, FloatingWindowIsTransientAboveGroupedAndFollowsTheHost)
{
    REQUIRE_DISPLAY();
    const HostRun run = runHost("floating", "idle");
    EXPECT_EQ(run["opened"], "1");
    EXPECT_EQ(run["transient_for_host"], "1");
    EXPECT_EQ(run["above"], "1");
    EXPECT_EQ(run["frame_style_stay_on_top"], "1");
    // 31 without the move-together bit (2): the window follows the host by emulated movements
    // instead.
    EXPECT_EQ(run["attributes"], "29");
    EXPECT_EQ(run["group_is_host"], "1");
    EXPECT_EQ(run["group_twice_same"], "1");
    EXPECT_EQ(run["group_after_twice_is_host"], "1");
    // host content (100, 200, 600, 1000): top 126, left 220, one tick after the move
    EXPECT_EQ(run["frame_after_move"], followingHost(run, "frame_after_move", 200, 100, "220,126,760x448,viewable"));
    // a dialog opened later keeps its own style word yet stays above
    EXPECT_EQ(run["later_dialog_above"], "1");
    EXPECT_EQ(run["later_dialog_style_stay_on_top"], "0");
    // hidden with the host, the window keeps its place
    EXPECT_EQ(run["frame_host_hidden"], followingHost(run, "frame_after_move", 200, 100, "220,126,760x448,hidden"));
    // The host's place is read again under this key, so a window manager may put it elsewhere on
    // showing. The hidden window is held against the place read after the move.
    EXPECT_EQ(run["frame_host_shown"], followingHost(run, "frame_host_shown", 200, 100, "220,126,760x448,viewable"));
    EXPECT_EQ(run["host_after_close"], "exists");
    expectCleanEnd(run);
}

TEST(HostingX11, FloatingWindowWithoutEmulatedMovementsStaysWhereItWas)
{
    REQUIRE_DISPLAY();
    const HostRun run = runHost("floating-still", "glib");
    EXPECT_EQ(run["opened"], "1");
    EXPECT_EQ(run["attributes"], "31");
    // Two missing values would also be equal; the check of frame_before_move against a real place
    // rules that out.
    EXPECT_EQ(run["frame_after_move"], run["frame_before_move"]);
    // the host took the GUI size at its place (20, 30)
    EXPECT_EQ(run["frame_before_move"], followingHost(run, "frame_before_move", 20, 30, "20,30,760x448,viewable"));
    expectCleanEnd(run);
}

TEST(HostingX11, FloatingWindowOverAHiddenHostWaitsUntilTheHostIsShown)
{
    REQUIRE_DISPLAY();
    const HostRun run = runHost("floating-hidden", "idle");
    EXPECT_EQ(run["opened"], "1");
    // Only size and state are compared, as the place is settled when the host is shown.
    EXPECT_TRUE(run["frame_host_never_shown"].ends_with("400x240,hidden")) << run["frame_host_never_shown"];
    EXPECT_EQ(run["grouped_before_show"], "0");
    EXPECT_EQ(run["attributes_before_show"], "0");
    // centred on the host, which took the GUI size: the host's own place
    EXPECT_EQ(run["frame_host_shown"], followingHost(run, "frame_host_shown", 100, 80, "100,80,400x240,viewable"));
    EXPECT_EQ(run["grouped_after_show"], "1");
    EXPECT_EQ(run["attributes_after_show"], "29");
    expectCleanEnd(run);
}

// Creating instances does not start the application object; opening an editor does. It outlives
// the first delete because the second instance still counts, and a later open has to start it anew
// with working clicks.
TEST(HostingX11, ApplicationObjectIsSharedEndedWithTheLastInstanceAndRestarted)
{
    REQUIRE_DISPLAY();
    const HostRun run = runHost("app", "glib");
    EXPECT_EQ(run["instances"], "2");
    EXPECT_EQ(run["running_before_open"], "0");
    EXPECT_EQ(run["opened"], "1");
    EXPECT_EQ(run["running_after_open"], "1");
    EXPECT_EQ(run["running_after_first_delete"], "1");
    EXPECT_EQ(run["running_after_both"], "0");
    EXPECT_EQ(run["reopened"], "1");
    EXPECT_EQ(run["clicks_after_restart"], "1");
    EXPECT_EQ(run["running_after_restart"], "1");
    EXPECT_EQ(run["running_at_end"], "0");
    expectCleanEnd(run);
}

// No display is required up front, since the first case takes it away itself.
TEST(HostingX11, RefusesWithoutDisplayOrWithGtk2AndTheInstanceStillProcesses)
{
    std::string gtk2;
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0", "/usr/lib/aarch64-linux-gnu/libgtk-x11-2.0.so.0",
                             "/usr/lib/libgtk-x11-2.0.so.0"}) {
        struct stat st{};
        // The preload case needs a file that exists; if several do, the last one found is used.
        if (stat(path, &st) == 0)
            gtk2 = path;
    }
    struct Case
    {
        std::string env;
        std::string refusal;
    };
    std::vector<Case> cases = {{"-u DISPLAY -u WAYLAND_DISPLAY", "no X display (DISPLAY is not set)"}};
    // With a display present, its absence cannot be the reason for the refusal.
    if (!gtk2.empty() && haveDisplay())
        cases.push_back({"LD_PRELOAD=" + gtk2, "GTK 2 is loaded in this process"});
    for (const Case& c : cases) {
        const HostRun run = runHost("refused", "idle", c.env);
        EXPECT_EQ(run["processed"], "1.5") << c.env;
        EXPECT_EQ(run["opened"], "0") << c.env;
        EXPECT_EQ(run["refusal"], c.refusal) << c.env;
        EXPECT_EQ(run["processed_after"], "2") << c.env;
        EXPECT_EQ(run["survived"], "1") << c.env;
        EXPECT_EQ(run.status, 0) << c.env << run.err;
        EXPECT_NE(run.err.find("no plug-in window: " + c.refusal), std::string::npos) << run.err;
    }
    // Placed last so that the case without a display has already been checked; a failure there
    // still counts, and the skip only tells that the GTK 2 case did not run.
    if (gtk2.empty())
        GTEST_SKIP() << "the GTK 2 library (libgtk2.0-0) is not installed";
}

// All three rounds happen in one host process, so anything a round leaves behind meets the next
// one.
TEST(HostingX11, LoadOpenCloseUnloadThreeTimes)
{
    REQUIRE_DISPLAY();
    const HostRun run = runHost("cycles", "glib");
    EXPECT_EQ(run["round0"], "1");
    EXPECT_EQ(run["round1"], "1");
    EXPECT_EQ(run["round2"], "1");
    EXPECT_EQ(run["survived"], "1");
    expectCleanEnd(run);
}

TEST(HostingX11, ModalStackIsEndedBeforeTheWindowGoes)
{
    REQUIRE_DISPLAY();
    // two dialogs, one opened inside the other's loop: ended innermost first
    // while the GUI still exists
    const HostRun nested = runHost("modal-nested", "glib");
    EXPECT_EQ(nested["nested_log"], "inner+gui,outer+gui,");
    EXPECT_EQ(nested["modal_depth_at_end"], "0");
    EXPECT_EQ(nested["host_children_after_close"], "0");
    expectCleanEnd(nested);
    // a real message box open when the host closes the editor
    const HostRun real = runHost("modal", "glib");
    EXPECT_EQ(real["modal_depth_before_close"], "1");
    EXPECT_EQ(real["modal_depth_after_close"], "0");
    // Nobody answers the box; closing the editor ends its loop with the cancel result.
    EXPECT_EQ(real["box_result"], "5101");  // wxID_CANCEL
    EXPECT_EQ(real["modal_depth_at_end"], "0");
    EXPECT_EQ(real["host_after_close"], "exists");
    EXPECT_EQ(real["host_children_after_close"], "0");
    EXPECT_EQ(real["survived"], "1");
    expectCleanEnd(real);
}

// The dialog belongs to the editor closed second: the depth stays 1 after the first close and
// falls to 0 only with its own.
TEST(HostingX11, ClosingOneEditorLeavesTheDialogsOfAnother)
{
    REQUIRE_DISPLAY();
    const HostRun run = runHost("modal-two", "glib");
    EXPECT_EQ(run["opened"], "1,1");
    EXPECT_EQ(run["modal_depth_after_other_close"], "1");
    EXPECT_EQ(run["modal_depth_after_own_close"], "0");
    EXPECT_EQ(run["box_result"], "5101");
    EXPECT_EQ(run["survived"], "1");
    expectCleanEnd(run);
}

TEST(HostingX11, Screenshots)
{
    REQUIRE_DISPLAY();
    // The result is ignored because the directory may exist already. Only the last level is
    // created, so its parent must be there.
    mkdir(KWX_SCREENSHOT_DIR, 0755);
    const std::string wrapped = std::string(KWX_SCREENSHOT_DIR) + "/plugin_wrapped.png";
    const std::string floating = std::string(KWX_SCREENSHOT_DIR) + "/plugin_floating.png";
    EXPECT_EQ(runHost("wrapped", "glib", "", wrapped)["screenshot"], "1");
    EXPECT_EQ(runHost("floating", "glib", "", floating)["screenshot"], "1");
    struct stat st{};
    EXPECT_EQ(stat(wrapped.c_str(), &st), 0);
    // A size above 1000 bytes rules out an empty or barely started image; the picture itself is
    // not compared.
    EXPECT_GT(st.st_size, 1000);
    EXPECT_EQ(stat(floating.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 1000);
}

}  // namespace
