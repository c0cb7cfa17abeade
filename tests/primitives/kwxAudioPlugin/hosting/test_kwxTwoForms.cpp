// Both plug-in forms in one host process (kwx_two_forms_host, one process per
// case): whichever is loaded first and whichever is closed first, both
// editors show together, the first closed goes while the other still shows,
// and the host ends without an assertion of the toolkit, a sanitizer report
// or a crash. Each library arrives with the toolkit already running for the
// other, so a toolkit assertion would be a modal box that holds the host
// (the run is then ended by its time limit and fails).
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

TEST_P(TwoForms, BothEditorsOpenAndCloseInThisOrderCleanly)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no X display";
    const Order& order = GetParam();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kwx_two_forms_" + std::to_string(getpid()) + "_" + order.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string errors = (dir / "stderr.txt").string();
    const std::string command = "KORVANTI_SHARED_DIR='" + (dir / "shared").string() + "' KORVANTI_DATA_DIR='"
                                + KVN_TEST_DATA_DIR + "' GDK_BACKEND=x11 timeout -k 5 150 '" + KWX_TWO_FORMS_HOST
                                + "' '" + KWX_TEST_LV2_PATH + "' '" + KWX_VST_LIBRARY + "' first=" + order.first
                                + " close-first=" + order.closeFirst + " 2>'" + errors + "'";
    std::filesystem::create_directories(dir / "shared");
    std::map<std::string, std::string> r;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.pop_back();
        if (const auto eq = l.find('='); eq != std::string::npos)
            r[l.substr(0, eq)] = l.substr(eq + 1);
    }
    const int status = pclose(pipe);
    std::ifstream in(errors);
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);

    for (const char* key : {"lv2_loaded", "lv2_opened", "lv2_shown", "vst_loaded", "vst_opened", "vst_shown",
                            "both_shown", "first_gone", "other_shown", "other_gone", "survived"})
        EXPECT_EQ(r[key], "1") << key;
    EXPECT_EQ(err.find("already in RTTI table"), std::string::npos) << err.substr(0, 2000);
    EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err.substr(0, 4000);
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err.substr(0, 4000);
    EXPECT_EQ(status, 0) << err.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Hosts, TwoForms, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Order>& i) { return std::string(i.param.name); });

} // namespace
