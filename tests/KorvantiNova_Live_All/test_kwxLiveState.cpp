// live_preset.dat with a real engine: saved whole through a temporary file,
// restored byte for byte; an empty, short or missing file keeps the state the
// engine was created with.
#include "kvnEngineFixture.h"
#include "kwxFile.h"
#include "kwxLiveState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<char> stateOf(II_miscNativeAccess& engine)
{
    char* block = nullptr;
    int size = 0;
    EXPECT_TRUE(engine.getPreset(&block, &size));
    std::vector<char> bytes(block, block + size);
    delete[] block;
    return bytes;
}

std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string folder()
{
    const char* dir = std::getenv("KORVANTI_SHARED_DIR");
    return dir != nullptr ? dir : std::filesystem::temp_directory_path().string();
}

TEST(LiveState, SavedStateRestoresByteForByte)
{
    const std::string path = kwxLiveStatePath(folder()).utf8_string();
    std::vector<char> saved;
    {
        kvntest::FactoryEngine first(false, 48000.0f, 2);
        ASSERT_TRUE(first.valid());
        ASSERT_TRUE(first.engine().loadProgram(2)); // the lead program
        saved = stateOf(first.engine());
        ASSERT_TRUE(kwxLiveSaveState(first.engine(), path));
    }
    EXPECT_EQ(fileBytes(path), saved);
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    kvntest::FactoryEngine second(false, 48000.0f, 2);
    ASSERT_NE(stateOf(second.engine()), saved);
    EXPECT_TRUE(kwxLiveRestoreState(second.engine(), path));
    EXPECT_EQ(stateOf(second.engine()), saved);
    std::filesystem::remove(path);
}

// The program selected at exit is selected again, while the chain is the one
// saved (a tweak after loading it included); a bank or program that is gone
// selects nothing and still restores the chain.
TEST(LiveState, TheSelectedProgramComesBackWithTheChain)
{
    const std::string path = kwxLiveStatePath(folder()).utf8_string();
    std::vector<char> saved;
    int bank = -1;
    {
        kvntest::FactoryEngine first(false, 48000.0f, 2);
        ASSERT_TRUE(first.valid());
        bank = first.engine().getCurrentlySelectedBank();
        ASSERT_GE(bank, 0);
        ASSERT_TRUE(first.engine().loadProgram(2));
        const std::vector<char> two = stateOf(first.engine());
        // Program 2 changed after loading it: here, into program 3's chain.
        ASSERT_TRUE(first.engine().loadProgram(3));
        saved = stateOf(first.engine());
        ASSERT_NE(saved, two);
        ASSERT_TRUE(kwxLiveSaveState(first.engine(), path));
    }
    struct Case
    {
        int bank;
        int program;
        int selected;
    };
    for (const Case& c : {Case{bank, 2, 2}, Case{bank, -1, -1}, Case{bank, 120, -1}, Case{200, 2, -1}}) {
        kvntest::FactoryEngine second(false, 48000.0f, 2);
        EXPECT_TRUE(kwxLiveRestoreState(second.engine(), path, c.bank, c.program)) << c.bank << " " << c.program;
        EXPECT_EQ(stateOf(second.engine()), saved) << c.bank << " " << c.program;
        EXPECT_EQ(second.engine().getCurrentlySelectedPreset(), c.selected) << c.bank << " " << c.program;
        if (c.selected >= 0)
            EXPECT_EQ(second.engine().getCurrentlySelectedBank(), bank);
    }
    std::filesystem::remove(path);
}

TEST(LiveState, EmptyShortOrMissingFileKeepsTheCreatedState)
{
    const std::string path = (std::filesystem::path(folder()) / "short_preset.dat").string();
    kvntest::FactoryEngine engine(false, 48000.0f, 2);
    const std::vector<char> created = stateOf(engine.engine());
    ASSERT_GT(created.size(), 16u);
    for (size_t size : {size_t{0}, size_t{1}, size_t{7}}) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(created.data(), static_cast<std::streamsize>(size));
        }
        EXPECT_FALSE(kwxLiveRestoreState(engine.engine(), path)) << size;
        EXPECT_EQ(stateOf(engine.engine()), created) << size;
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(kwxLiveRestoreState(engine.engine(), path));
    EXPECT_EQ(stateOf(engine.engine()), created);
}

} // namespace
