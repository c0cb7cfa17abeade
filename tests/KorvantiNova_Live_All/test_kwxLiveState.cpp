// live_preset.dat with a real engine: saved whole through a temporary file,
// restored byte for byte; an empty, short or missing file keeps the state the
// engine was created with.
#include "kvnEngineFixture.h"
#include "kwxFifoGuard.h"
#include "kwxFile.h"
#include "kwxLargeFiles.h"
#include "kwxLiveState.h"
#include "kwxPref.h"
#include "kwxTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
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
        if (c.selected >= 0) {
            EXPECT_EQ(second.engine().getCurrentlySelectedBank(), bank);
        }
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

// A state file far larger than any the program saves (a sparse 2 GiB - 1
// file held the start for 18 s): a real saved state at its start, zeros up to
// the size. Refused before it is read, the created state kept, the file left
// alone.
TEST(LiveState, AFileFarLargerThanAnySavedStateIsRefusedAndLeftAlone)
{
    const std::string path = (std::filesystem::path(folder()) / "huge_preset.dat").string();
    std::vector<char> lead;
    {
        kvntest::FactoryEngine first(false, 48000.0f, 2);
        ASSERT_TRUE(first.engine().loadProgram(2));
        lead = stateOf(first.engine());
    }
    kvntest::FactoryEngine engine(false, 48000.0f, 2);
    const std::vector<char> created = stateOf(engine.engine());
    ASSERT_NE(created, lead);
    for (const long long size : {(16LL << 20) + 1, 64LL << 20, (2LL << 30) - 1}) {
        ASSERT_TRUE(kwxtest::makeZeroFile(path, size, true));
        {
            std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
            f.write(lead.data(), static_cast<std::streamsize>(lead.size()));
        }
        const kwxtest::FileStamp before = kwxtest::FileStamp::of(path);
        kwxtest::LogCapture log;
        kwxtest::LargestAllocation::start();
        EXPECT_FALSE(kwxLiveRestoreState(engine.engine(), path)) << size;
        const size_t largest = kwxtest::LargestAllocation::stop();
        if (kwxtest::LargestAllocation::available()) {
            EXPECT_LT(largest, 16u << 20) << size;
        }
        EXPECT_EQ(stateOf(engine.engine()), created) << size;
        const std::string message = "State file " + path + " is " + std::to_string(size) +
                                    " bytes, more than the 16777216 any saved state takes; keeping the created state";
        EXPECT_TRUE(log.contains(ULX_LOG_WARNING, message)) << size;
        EXPECT_TRUE(kwxtest::FileStamp::of(path) == before) << size;
    }
    std::filesystem::remove(path);
}

// Makes the first cabinet of a program state name path by its full path: the
// stored name is UTF-32 big-endian in a 1024-byte field, followed by the
// relative flag (2006 when the name is relative to the impulse library).
bool nameImpulseInState(std::vector<char>& state, const std::string& path)
{
    static const char wav[12] = {0, 0, 0, 'w', 0, 0, 0, 'a', 0, 0, 0, 'v'};
    auto flagAt = [&](std::size_t at) {
        std::int32_t v = 0;
        std::memcpy(&v, state.data() + at, 4);
        return v;
    };
    for (std::size_t i = 0; i + sizeof wav <= state.size(); ++i) {
        if (std::memcmp(state.data() + i, wav, sizeof wav) != 0)
            continue;
        std::size_t start = i;
        while (start >= 4 && state[start - 4] == 0 && state[start - 3] == 0 && state[start - 2] == 0 &&
               state[start - 1] >= 0x20 && state[start - 1] < 0x7F)
            start -= 4;
        if (start + 1028 > state.size() || flagAt(start + 1024) != 2006 || path.size() > 255)
            continue;
        std::memset(state.data() + start, 0, 1024);
        for (std::size_t k = 0; k < path.size(); ++k)
            state[start + 4 * k + 3] = path[k];
        const std::int32_t absolute = 0;
        std::memcpy(state.data() + start + 1024, &absolute, 4);
        return true;
    }
    return false;
}

// A saved state whose cabinet names a FIFO, or a state file that is one: the
// start restores what it can and goes on, it never waits for a writer.
TEST(LiveState, AFifoNamedInTheStateOrAsTheStateIsRefusedWithoutBlocking)
{
    const std::string fifo = (std::filesystem::path(folder()) / "x.wav").string();
    ASSERT_TRUE(kwxtest::makeFifo(fifo));
    const std::string path = kwxLiveStatePath(folder()).utf8_string();
    std::vector<char> state;
    {
        kvntest::FactoryEngine first(false, 48000.0f, 2);
        ASSERT_TRUE(first.engine().loadProgram(2));
        state = stateOf(first.engine());
    }
    ASSERT_TRUE(nameImpulseInState(state, fifo)) << "no cabinet with a library name in the lead program";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(state.data(), static_cast<std::streamsize>(state.size()));
    }
    kvntest::FactoryEngine engine(false, 48000.0f, 2);
    EXPECT_TRUE(kwxtest::runBesideFifo(fifo, [&] { return kwxLiveRestoreState(engine.engine(), path); }));
    const std::vector<char> restored = kwxtest::runBesideFifo(fifo, [&] { return stateOf(engine.engine()); });
    std::string u32;
    for (const char ch : fifo)
        u32 += std::string(3, '\0') + ch;
    EXPECT_NE(std::search(restored.begin(), restored.end(), u32.begin(), u32.end()), restored.end())
        << "the state keeps the name it was given";

    std::filesystem::remove(path);
    ASSERT_TRUE(kwxtest::makeFifo(path));
    const std::vector<char> before = stateOf(engine.engine());
    EXPECT_FALSE(kwxtest::runBesideFifo(path, [&] { return kwxLiveRestoreState(engine.engine(), path); }));
    EXPECT_EQ(stateOf(engine.engine()), before);
    std::filesystem::remove(path);
    std::filesystem::remove(fifo);
}

} // namespace

// preferences.dat is only looked at: a missing file is a first start, a file
// the store wrote is fine, anything else is named to the player.
TEST(LivePrefs, AnUnreadableFileIsNamedAndAMissingOrGoodOneIsNot)
{
    const std::filesystem::path dir = std::filesystem::path(folder()) / "prefs-problem";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "good.dat").string();
    {
        kwxPref store(good);
        store.setInt("audio samplerate", 48000);
        ASSERT_TRUE(store.saveToFile());
    }
    std::string wrongVersion(kwxPref::kMagic, sizeof kwxPref::kMagic);
    wrongVersion += std::string("\x05\0\0\0", 4);
    const struct
    {
        const char* name;
        std::string bytes; // written as the file; "<fifo>" and "<folder>" make those instead
        bool problem;
    } cases[] = {
        {"missing.dat", "<none>", false},
        {"good.dat", "<keep>", false},
        {"empty.dat", "", true},
        {"short.dat", "ulxpref", true},
        {"garbage.dat", "not a preferences file at all", true},
        {"version5.dat", wrongVersion, true},
        {"fifo.dat", "<fifo>", true},
        {"folder.dat", "<folder>", true},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / c.name).string();
        const bool special = c.bytes == "<fifo>" || c.bytes == "<folder>";
        if (c.bytes == "<fifo>") {
            ASSERT_TRUE(kwxtest::makeFifo(path));
        } else if (c.bytes == "<folder>") {
            std::filesystem::create_directory(path);
        } else if (c.bytes != "<none>" && c.bytes != "<keep>") {
            std::ofstream(path, std::ios::binary) << c.bytes;
        }
        const std::vector<char> before = special ? std::vector<char>() : fileBytes(path);
        const wxString problem = kwxtest::runBesideFifo(path, [&] { return kwxLivePrefsProblem(path); });
        EXPECT_EQ(!problem.empty(), c.problem) << c.name << ": " << problem;
        if (c.problem) {
            EXPECT_NE(problem.Find(wxString::FromUTF8(path)), wxNOT_FOUND) << c.name << ": " << problem;
        }
        if (!special) {
            EXPECT_EQ(fileBytes(path), before) << c.name;
        }
    }
    std::filesystem::remove_all(dir);
}
