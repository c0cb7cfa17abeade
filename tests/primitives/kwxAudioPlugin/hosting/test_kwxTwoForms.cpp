// Both plug-in forms in one host process (kwx_two_forms_host, one process per
// case): whichever is loaded first and whichever is closed first, both
// editors show together, the first closed goes while the other still shows,
// and the host ends without an assertion of the toolkit, a sanitizer report
// or a crash. Each library arrives with the toolkit already running for the
// other, so a toolkit assertion would be a modal box that holds the host
// (the run is then ended by its time limit and fails). The VST is also
// closed from inside its dialogs while the LV2's editor stays open.
#include "kwxBuildPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

bool haveDisplay()
{
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

struct Order
{
    const char* name;
    const char* first;       // loaded and opened first
    const char* closeFirst;  // closed first
};

void PrintTo(const Order& o, std::ostream* os) { *os << o.name; }

class TwoForms : public ::testing::TestWithParam<Order>
{
};

const Order kOrders[] = {
    {"Lv2LoadedFirstLv2ClosedFirst", "lv2", "lv2"},
    {"Lv2LoadedFirstVstClosedFirst", "lv2", "vst"},
    {"VstLoadedFirstVstClosedFirst", "vst", "vst"},
    {"VstLoadedFirstLv2ClosedFirst", "vst", "lv2"},
};

struct HostRun
{
    std::map<std::string, std::string> found;
    std::string errors;
    int status = -1;
};

// One host process with these arguments, in a folder of its own.
HostRun runTwoForms(const std::string& name, const std::string& args)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kwx_two_forms_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "shared");
    const std::string errors = (dir / "stderr.txt").string();
    const std::string command = "KORVANTI_SHARED_DIR='" + (dir / "shared").string() + "' KORVANTI_DATA_DIR='"
                                + KVN_TEST_DATA_DIR + "' GDK_BACKEND=x11 timeout -k 5 150 '" + KWX_TWO_FORMS_HOST
                                + "' '" + KWX_TEST_LV2_PATH + "' '" + KWX_VST_LIBRARY + "' " + args + " 2>'" + errors
                                + "'";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.pop_back();
        if (const auto eq = l.find('='); eq != std::string::npos)
            run.found[l.substr(0, eq)] = l.substr(eq + 1);
    }
    run.status = pclose(pipe);
    std::ifstream in(errors);
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    return run;
}

// No toolkit assertion, no sanitizer report, a clean exit.
void expectClean(const HostRun& run)
{
    EXPECT_EQ(run.errors.find("already in RTTI table"), std::string::npos) << run.errors.substr(0, 2000);
    EXPECT_EQ(run.errors.find("ERROR: AddressSanitizer"), std::string::npos) << run.errors.substr(0, 4000);
    EXPECT_EQ(run.errors.find("ERROR: LeakSanitizer"), std::string::npos) << run.errors.substr(0, 4000);
    EXPECT_EQ(run.errors.find("runtime error"), std::string::npos) << run.errors.substr(0, 4000);
    EXPECT_EQ(run.status, 0) << run.errors.substr(0, 4000);
}

TEST_P(TwoForms, BothEditorsOpenAndCloseInThisOrderCleanly)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    const Order& order = GetParam();
    HostRun run = runTwoForms(order.name, std::string("first=") + order.first + " close-first=" + order.closeFirst);
    for (const char* key : {"lv2_loaded", "lv2_opened", "lv2_shown", "vst_loaded", "vst_opened", "vst_shown",
                            "both_shown", "first_gone", "other_shown", "other_gone", "survived"})
        EXPECT_EQ(run.found[key], "1") << key;
    expectClean(run);
}

INSTANTIATE_TEST_SUITE_P(Hosts, TwoForms, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Order>& i) { return std::string(i.param.name); });

// With both editors open, the VST is closed (editor, then effect) from the
// host's timer inside one of its rack's dialogs: the bank's delete question,
// Options, or a model editor over the amplifier's tweak overview (two loops).
// The close returns, the dialogs go, the LV2's editor stays until its own
// close, and nothing freed is touched.
struct Under
{
    const char* name;
    const char* first;
    const char* dialog;
};

void PrintTo(const Under& u, std::ostream* os) { *os << u.name; }

class TwoFormsVstClosedUnder : public ::testing::TestWithParam<Under>
{
};

const Under kUnders[] = {
    {"VstFirstUnderTheQuestion", "vst", "question"},
    {"Lv2FirstUnderTheQuestion", "lv2", "question"},
    {"VstFirstUnderOptions", "vst", "options"},
    {"Lv2FirstUnderOptions", "lv2", "options"},
    {"VstFirstUnderATweakEditor", "vst", "tweak"},
    {"Lv2FirstUnderATweakEditor", "lv2", "tweak"},
};

TEST_P(TwoFormsVstClosedUnder, TheCloseReturnsAndTheLv2StaysUntilItsOwnClose)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    const Under& under = GetParam();
    HostRun run = runTwoForms(under.name, std::string("first=") + under.first + " close-first=vst vst-close-under="
                                          + under.dialog);
    for (const char* key : {"both_shown", "vst_dialog_shown", "vst_closed_under", "vst_gone", "lv2_still_shown",
                            "lv2_gone", "survived"})
        EXPECT_EQ(run.found[key], "1") << key << "\n" << run.errors.substr(0, 2000);
    EXPECT_EQ(run.found["windows_left"], "0");
    expectClean(run);
}

INSTANTIATE_TEST_SUITE_P(Hosts, TwoFormsVstClosedUnder, ::testing::ValuesIn(kUnders),
                         [](const ::testing::TestParamInfo<Under>& i) { return std::string(i.param.name); });

} // namespace
