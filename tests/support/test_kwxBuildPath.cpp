// kwxBuildPath finds the build root above the running program at run time:
// the probe program is copied into made-up trees and asked for paths there.
#include "kwxBuildPath.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
// Failures come back as text in angle brackets, which no expected path equals, so the caller's
// comparison fails and prints the reason.
std::string runProbe(const fs::path& probe, const std::string& relative)
{
    const std::string command = "'" + probe.string() + "' '" + relative + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "<popen failed>";
    std::string out;
    std::array<char, 512> buffer{};
    // fgets takes at most 511 characters a round, so a longer path is joined from several pieces.
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        out += buffer.data();
    const int status = pclose(pipe);
    if (status != 0)
        return "<exit " + std::to_string(status) + ">";
    // Just one newline goes; further output from the probe would stay and fail the comparison.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class BuildPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kwx-build-path-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so pattern holds the real folder name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The temporary folder may lie behind a link, while the probe answers with links resolved;
        // without canonical the expected strings could differ.
        m_top = fs::canonical(pattern);
    }
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(m_top, ec);
    }
    // The probe copied to top/where, with a CMakeCache.txt in each of caches.
    fs::path placeProbe(const fs::path& where, std::initializer_list<const char*> caches)
    {
        for (const char* c : caches) {
            fs::create_directories(m_top / c);
            // The temporary stream closes at the end of the statement, so the file is on disk
            // before the probe runs.
            std::ofstream(m_top / c / "CMakeCache.txt") << "# made up\n";
        }
        fs::create_directories((m_top / where).parent_path());
        // copy_file makes no folders and throws when the target exists, so a second probe at the
        // same place needs a cleared tree.
        fs::copy_file(KWX_BUILD_PATH_PROBE, m_top / where);
        return m_top / where;
    }
    fs::path m_top;
};
} // namespace

TEST(BuildPathHere, ThisTestsBuildRootHoldsTheCacheAndAnswersStayPut)
{
    const std::string data = kwxBuildPath("data");
    ASSERT_TRUE(fs::path(data).is_absolute()) << data;
    EXPECT_TRUE(fs::is_regular_file(fs::path(data).parent_path() / "CMakeCache.txt")) << data;
    EXPECT_TRUE(fs::is_regular_file(KWX_BUILD_PATH_PROBE)) << KWX_BUILD_PATH_PROBE;
    // The same interned string for the same path.
    EXPECT_EQ(kwxBuildPath("data"), kwxBuildPath("data"));
    // EXPECT_EQ above compares the two pointers, this one the text, against the copy taken before
    // the later calls.
    EXPECT_STREQ(kwxBuildPath("data"), data.c_str());
}

TEST_F(BuildPath, FindsTheNearestBuildRootAboveTheProgram)
{
    struct Case {
        const char* probe;
        std::initializer_list<const char*> caches;
        const char* relative;
        std::string expected; // relative to the top folder; "=" means as given
    };
    // A leading ".." is folded away: src/build with ../tests/a/check.sh gives
    // src/tests/a/check.sh. With caches in outer and outer/inner, the inner one wins. With no
    // cache above the program, the request comes back unchanged.
    const Case cases[] = {
        {"src/build/tools/x/probe", {"src/build"}, "data", "src/build/data"},
        {"src/build/tools/x/probe", {"src/build"}, "lv2/korvanti.lv2", "src/build/lv2/korvanti.lv2"},
        {"src/build/tools/x/probe", {"src/build"}, "../tests/a/check.sh", "src/tests/a/check.sh"},
        {"src/build/probe", {"src/build"}, "tools/x/y", "src/build/tools/x/y"},
        {"outer/inner/bin/probe", {"outer", "outer/inner"}, "data", "outer/inner/data"},
        {"plain/bin/probe", {}, "data", "="},
        {"plain/bin/probe", {}, "../tests/a/check.sh", "="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.probe) + " asked for " + c.relative);
        // The first three cases put the probe at the same path, so each round starts from an empty
        // tree.
        TearDown();
        fs::create_directories(m_top);
        const fs::path probe = placeProbe(c.probe, c.caches);
        const std::string want = c.expected == "=" ? std::string(c.relative) : (m_top / c.expected).string();
        EXPECT_EQ(runProbe(probe, c.relative), want);
    }
}

TEST_F(BuildPath, AProgramReachedThroughALinkUsesItsOwnTree)
{
    // The link's side has a cache too: following the link's own path would answer elsewhere/data
    // instead of src/build/data.
    const fs::path probe = placeProbe("src/build/tools/probe", {"src/build", "elsewhere"});
    fs::create_directories(m_top / "elsewhere/bin");
    fs::create_symlink(probe, m_top / "elsewhere/bin/probe");
    EXPECT_EQ(runProbe(m_top / "elsewhere/bin/probe", "data"), (m_top / "src/build/data").string());
}

TEST_F(BuildPath, AFolderNamedLikeTheCacheIsNoBuildRoot)
{
    const fs::path probe = placeProbe("tree/bin/probe", {});
    // The name exists here but as a folder, so a check for mere existence would wrongly answer
    // tree/data.
    fs::create_directories(m_top / "tree/CMakeCache.txt");
    EXPECT_EQ(runProbe(probe, "data"), "data");
}
