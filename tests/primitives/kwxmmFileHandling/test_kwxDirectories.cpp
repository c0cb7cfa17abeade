#include "kwxDirectories.h"
#include "kwxTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kwxtest;

TEST(kwxDirectories, ShaveOffToSlash)
{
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
    const Case cases[] = {
        {"/Applications/KorvantiLive.app/Contents/MacOS/KorvantiLive", "/Applications/KorvantiLive.app", "/Applications"},
        {"/x/y/z", "", ""},
        {"/a/x/y/z", "/a", ""},
    };
    for (const Case& c : cases) {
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
    for (const char* sub : {"skins", "/skins", "/skins/"})
        EXPECT_EQ(kwxComposeResourceRoot("/data/Korvanti LXpr", sub), "/data/Korvanti LXpr/skins") << sub;
    EXPECT_EQ(kwxComposeResourceRoot("/data/Korvanti LXpr", ""), "/data/Korvanti LXpr");
    EXPECT_EQ(kwxComposeResourceRoot("", "skins"), "");
    EXPECT_EQ(kwxComposeUserLocal("/home/ann", "Korvanti/"), "/home/ann/Library/Application Support/Korvanti");
    EXPECT_EQ(kwxComposeUserLocal("/home/ann/", "x"), "/home/ann/Library/Application Support/x");
}

TEST(kwxDirectories, SharedRootFollowsTheEnvironmentRules)
{
    const wxString product = "Korvanti LXpr", maker = "Tarvex Electronics";
    EXPECT_EQ(kwxComposeSharedRoot("/tmp/k/", "/xdg", "/home/ann", product, maker), "/tmp/k");
    EXPECT_EQ(kwxComposeSharedRoot("", "/xdg/data", "/home/ann", product, maker),
              "/xdg/data/Tarvex Electronics/Korvanti LXpr");
    EXPECT_EQ(kwxComposeSharedRoot("", "", "/home/ann", product, maker),
              "/home/ann/.local/share/Tarvex Electronics/Korvanti LXpr");
    EXPECT_EQ(kwxComposeSharedRoot("", "relative/xdg", "/home/ann", product, maker),
              "/home/ann/.local/share/Tarvex Electronics/Korvanti LXpr");
}

TEST(kwxDirectories, SetupUsesTheTestFolderAndCreatesIt)
{
    MessageCapture messages;
    const std::string saved = std::getenv("KORVANTI_SHARED_DIR");
    const std::string fresh = testFolder("roots") + "/new/shared";
    setenv("KORVANTI_SHARED_DIR", fresh.c_str(), 1);
    setenv("KORVANTI_DATA_DIR", (testFolder("roots") + "/no-install").c_str(), 1);
    EXPECT_EQ(kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics"), wxString::FromUTF8(fresh));
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
    EXPECT_EQ(kwxSetupResourceRootShared(""), wxString::FromUTF8(fresh));
    EXPECT_EQ(g_resourceDirectory, g_sharedDirectory);
    EXPECT_TRUE(messages.texts.empty());

    // A folder that cannot exist: one message, the composed path is kept.
    const std::string blocked = testFolder("roots") + "/file-in-the-way";
    writeBytes(wxString::FromUTF8(blocked), {1});
    setenv("KORVANTI_SHARED_DIR", (blocked + "/shared").c_str(), 1);
    EXPECT_EQ(kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics"), wxString::FromUTF8(blocked + "/shared"));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Could not find directory \"" + blocked + "/shared\"\nKorvanti LXpr may not be installed properly.");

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
    writeBytes(wxString::FromUTF8(dst + "/options.ini"), {'u', 's', 'e', 'r'});

    EXPECT_EQ(kwxSeedDirectory(wxString::FromUTF8(src), wxString::FromUTF8(dst)), 2);
    EXPECT_EQ(readBytes(wxString::FromUTF8(dst + "/options.ini")), Bytes({'u', 's', 'e', 'r'}));
    EXPECT_EQ(readBytes(wxString::FromUTF8(dst + "/skins/default/skin.xrc")), Bytes({'b', 'c'}));
    EXPECT_EQ(kwxSeedDirectory(wxString::FromUTF8(src), wxString::FromUTF8(dst)), 0) << "a second run copies nothing";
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
    const char* had = std::getenv("KORVANTI_DATA_DIR");
    const std::string saved = had != nullptr ? had : "";
    unsetenv("KORVANTI_DATA_DIR");
    const wxString buildTime = kwxInstalledDataDirectory();
    EXPECT_TRUE(buildTime.EndsWith("/share/korvanti")) << buildTime;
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
    kwxSetInstalledDataDirectory(wxString());
    if (had != nullptr)
        setenv("KORVANTI_DATA_DIR", saved.c_str(), 1);
    else
        unsetenv("KORVANTI_DATA_DIR");
}

TEST(kwxDirectories, BinaryRootOfThisProcess)
{
    // The test binary's path less three components: whatever it is, the
    // folder above is that minus one more.
    const wxString bin = kwxSetupBinaryRoot();
    wxString above = bin;
    kwxShaveOffToSlash(above);
    EXPECT_EQ(g_binaryDirectory, bin);
    EXPECT_EQ(g_binaryDirectorySame, above);
}
