// korvanti-render as a user runs it: bad input, determinism, and what the
// lead program does to a guitar signal.
#include "kvnPluckSynth.h"
#include "kvnToolTestSupport.h"
#include "kwxBankFile.h"
#include "kwxBuildPath.h"
#include "kwxPresetNames.h"
#include "kwxProgramBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <limits>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kvntest;

namespace {

const std::string kRender = KVN_RENDER_EXE;
const std::string kData = KVN_TEST_DATA_DIR;
const std::string kDryGuitar = kData + "/samples/dry-guitar.wav";

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The child seeds the test's shared directory from the build's data.
        setenv("KORVANTI_DATA_DIR", kData.c_str(), 1);
        folder = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::string folder;
};

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put16(std::string& s, std::uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

// A well-formed 16-bit PCM WAVE file with three channels.
std::string threeChannelWave()
{
    const int frames = 4800, channels = 3, rate = 48000;
    std::string data;
    for (int i = 0; i < frames * channels; ++i)
        put16(data, static_cast<std::uint16_t>((i * 37) & 0x3FFF));
    std::string s = "RIFF";
    put32(s, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data.size()));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, channels);
    put32(s, rate);
    put32(s, rate * channels * 2);
    put16(s, channels * 2);
    put16(s, 16);
    s += "data";
    put32(s, static_cast<std::uint32_t>(data.size()));
    return s + data;
}

// A bank holding the factory lead program, changed by edit, as program 2.
bool writeLeadVariant(const std::string& path, const char* bankName, const std::function<bool(kwxProgramState&)>& edit)
{
    BANK_FILE_HEADER header;
    kwxProgramList programs;
    if (!kwxBankFile::load(wxString::FromUTF8((kData + "/banks/0.bank").c_str()), &header, &programs))
        return false;
    for (GENERIC_NATIVE_PROGRAM& p : programs) {
        if (static_cast<int>(p.header.programId) != 2)
            continue;
        kwxProgramState state;
        if (kwxProgramBlock::read(p.data.data(), static_cast<int>(p.data.size()), state) != kwxProgramBlock::kOk)
            return false;
        if (!edit(state))
            return false;
        int length = 0;
        char* block = kwxProgramBlock::write(state, &length);
        GENERIC_NATIVE_PROGRAM q;
        q.header = p.header;
        q.header.dataLength = length;
        q.data.assign(block, block + length);
        delete[] block;
        kwxProgramList one{q};
        return kwxBankFile::save(wxString::FromUTF8(path.c_str()), kwxBankFile::makeHeader(7, bankName), &one);
    }
    return false;
}

bool writeLeadWithoutCabinet(const std::string& path)
{
    return writeLeadVariant(path, "No cabinet", [](kwxProgramState& state) {
        std::vector<kwxProgramModule> kept;
        for (const kwxProgramModule& m : state.modules)
            if (m.name != "convolver")
                kept.push_back(m);
        if (kept.size() + 1 != state.modules.size())
            return false;
        state.modules = kept;
        state.automationMap.clear(); // its module indices no longer hold
        return true;
    });
}

// The lead program with its cabinet naming impulse, a full path: the
// cabinet's record (1132 bytes) ends its module block and starts with the
// name in UTF-32BE, followed by the little-endian "relative" flag.
bool writeLeadWithImpulse(const std::string& path, const std::string& impulse)
{
    return writeLeadVariant(path, "Impulse", [&](kwxProgramState& state) {
        constexpr std::size_t kRecord = 1132, kNameBytes = 1024;
        for (kwxProgramModule& m : state.modules) {
            if (m.name != "convolver" || m.block.size() < kRecord || impulse.size() >= kNameBytes / 4)
                continue;
            char* record = m.block.data() + (m.block.size() - kRecord);
            std::memset(record, 0, kNameBytes + 4);
            for (std::size_t i = 0; i < impulse.size(); ++i)
                record[4 * i + 3] = impulse[i]; // ASCII paths only
            return true;
        }
        return false;
    });
}

// The lead program with the chain header's stored input and output levels replaced.
bool writeLeadWithLevels(const std::string& path, float inputDb, float outputDb)
{
    return writeLeadVariant(path, "Levels", [&](kwxProgramState& state) {
        state.inputLevelDb = inputDb;
        state.outputLevelDb = outputDb;
        return true;
    });
}

// Runs the tool with a pseudo terminal as its standard output and error, and
// answers everything it wrote there.
std::string runOnTerminal(const std::vector<std::string>& args, int& exitCode)
{
    std::vector<std::string> all = {kRender};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(kRender.c_str(), argv.data());
        _exit(127);
    }
    std::string seen;
    char piece[4096];
    for (;;) {
        const ssize_t n = read(master, piece, sizeof piece);
        if (n <= 0)
            break; // EIO once the child has closed the terminal
        seen.append(piece, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return seen;
}

std::size_t lineCount(const std::string& s)
{
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

std::vector<float> guitar(double seconds, std::vector<KvnPluck> notes)
{
    return kvnRenderPlucks(notes, 48000, seconds, 0.5);
}

} // namespace

TEST_F(RenderTool, BadInputFailsCleanlyAndWritesNothing)
{
    // A valid file cut in half inside its data chunk.
    const std::string whole = folder + "/whole.wav";
    ASSERT_TRUE(writeWave(whole, {guitar(1.0, {KvnPluck{0.0, 110.0, 0.5, 1.0}})}, 48000));
    std::string bytes = readText(whole);
    const std::string truncated = folder + "/truncated.wav";
    writeBytes(truncated, bytes.substr(0, bytes.size() / 2));
    const std::string text = folder + "/notes.wav";
    writeBytes(text, "These are not samples.\nJust some text that happens to end in .wav\n");
    const std::string three = folder + "/three.wav";
    writeBytes(three, threeChannelWave());
    const std::string empty = folder + "/empty.wav";
    writeBytes(empty, "");

    struct Case
    {
        const char* what;
        std::vector<std::string> args; // the output file is appended
        const char* messagePart;
    };
    const Case cases[] = {
        {"missing file", {folder + "/nowhere.wav"}, "nowhere.wav"},
        {"text file", {text}, "notes.wav"},
        {"empty file", {empty}, "empty.wav"},
        {"truncated WAVE", {truncated}, "truncated.wav"},
        {"three channels", {three}, "three.wav"},
        {"missing program", {"--program", "99", whole}, "program 99"},
        {"missing bank", {"--bank", folder + "/none.bank", whole}, "none.bank"},
        {"bank that is a WAVE file", {"--bank", whole, whole}, "whole.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new output must not appear; an old one must survive untouched.
        const std::string fresh = folder + "/fresh.wav";
        std::vector<std::string> args = c.args;
        args.push_back(fresh);
        RunResult r = run(kRender, args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("korvanti-render: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(fresh));

        const std::string old = folder + "/old.wav";
        writeBytes(old, "previous render");
        args.back() = old;
        r = run(kRender, args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(readText(old), "previous render");
    }
    // Nothing else was left behind (no temporary files either).
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "whole.wav" || name == "truncated.wav" || name == "notes.wav" || name == "three.wav" ||
                    name == "empty.wav" || name == "old.wav")
            << name;
    }
}

TEST_F(RenderTool, CommandLineMistakesShowTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"in.wav"},
        {"--block", "0", "in.wav", "out.wav"},
        {"--program", "x", "in.wav", "out.wav"},
        {"--program", "128", "in.wav", "out.wav"},
        {"--frobnicate", "in.wav", "out.wav"},
        {"in.wav", "out.wav", "third.wav"},
    };
    for (const auto& args : cases) {
        const RunResult r = run(kRender, args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage: korvanti-render"), std::string::npos) << r.err;
    }
}

// Inputs the tool cannot use are refused at once, with one line and exit 1:
// a FIFO (never waited on), rates below 8000 Hz.
TEST_F(RenderTool, UnusableInputsAreRefusedInOneLine)
{
    const std::string fifo = folder + "/input-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        const char* what;
        std::string input;
        int rate; // > 0: a 23-frame file at this rate is made first
        int exitCode;
        const char* messagePart;
    };
    const Case cases[] = {
        {"FIFO", fifo, 0, 1, "not a regular file"},
        {"character device", "/dev/zero", 0, 1, "not a regular file"},
        {"1 Hz", folder + "/1hz.wav", 1, 1, "the sample rate 1 Hz is below 8000 Hz"},
        {"8 Hz", folder + "/8hz.wav", 8, 1, "the sample rate 8 Hz is below 8000 Hz"},
        {"7999 Hz", folder + "/7999hz.wav", 7999, 1, "the sample rate 7999 Hz is below 8000 Hz"},
        {"8000 Hz", folder + "/8000hz.wav", 8000, 0, ""},
        {"missing", folder + "/nowhere.wav", 0, 1, "nowhere.wav does not seem to exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rate > 0) {
            ASSERT_TRUE(writeWave(c.input, {std::vector<float>(23, 0.25f)}, c.rate));
        }
        const std::string out = folder + "/out.wav";
        std::filesystem::remove(out);
        // A tool that waits on the FIFO is stopped after a while (exit 124).
        const RunResult r = run("timeout", {"60", kRender, c.input, out});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode != 0) {
            EXPECT_EQ(lineCount(r.err), 1u) << r.err;
            EXPECT_EQ(r.err.rfind("korvanti-render: " + c.input + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

// Where the output goes: a link is written through, a character device or a
// FIFO is written into and stays what it is, a folder is refused.
TEST_F(RenderTool, OutputsThatAreNotPlainFiles)
{
    namespace fs = std::filesystem;
    const std::string in = folder + "/short.wav";
    ASSERT_TRUE(writeWave(in, {guitar(0.25, {KvnPluck{0.0, 110.0, 0.5, 1.0}})}, 48000));
    const std::size_t waveBytes = 44 + 4 * 12000;
    const std::string real = folder + "/real.wav";
    fs::create_symlink("real.wav", folder + "/link.wav");
    writeBytes(real, "old");
    const std::string dir = folder + "/a-folder";
    fs::create_directories(dir);
    fs::create_symlink("/dev/null", folder + "/to-null");

    struct Case
    {
        const char* what;
        std::string output;
        int exitCode;
    };
    const Case cases[] = {
        {"character device", "/dev/null", 0},
        {"link to a character device", folder + "/to-null", 0},
        {"link to a regular file", folder + "/link.wav", 0},
        {"folder", dir, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run(kRender, {"--program", "0", in, c.output});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode != 0) {
            EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        }
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(folder + "/link.wav"));
    EXPECT_EQ(fs::file_size(real), waveBytes);
    EXPECT_EQ(readWave(folder + "/link.wav").frames(), 12000);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_empty(dir));
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(RenderTool, FifoOutputReceivesTheWholeFile)
{
    const std::string in = folder + "/short.wav";
    ASSERT_TRUE(writeWave(in, {guitar(0.25, {KvnPluck{0.0, 110.0, 0.5, 1.0}})}, 48000));
    const std::string fifo = folder + "/out-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader never blocks: it gives up once the tool has ended and nothing
    // more arrives.
    std::string bytes;
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        char piece[4096];
        for (;;) {
            const ssize_t n = read(fd, piece, sizeof piece);
            if (n > 0) {
                bytes.append(piece, static_cast<std::size_t>(n));
                continue;
            }
            if (ended && n <= 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // how often to read the pipe
        }
        close(fd);
    });
    const RunResult r = run("timeout", {"60", kRender, "--program", "0", in, fifo});
    ended = true;
    reader.join();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(bytes.size(), 44u + 4 * 12000);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(RenderTool, HelpAndCommandLineMistakes)
{
    const RunResult help = run(kRender, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: korvanti-render", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--program N"), std::string::npos);
    const RunResult shortHelp = run(kRender, {"-h", "ignored.wav"});
    EXPECT_EQ(shortHelp.exitCode, 0);
    EXPECT_EQ(shortHelp.out, help.out);

    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "korvanti-render: expected an input and an output file (usage: korvanti-render "},
        {{"--frobnicate", "a.wav", "b.wav"}, "korvanti-render: unknown option --frobnicate (usage: "},
        {{"--block", "0", "a.wav", "b.wav"}, "korvanti-render: --block needs a number of frames from 1 to 65536 ("},
    };
    for (const Case& c : cases) {
        const RunResult r = run(kRender, c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
}

// On a terminal a render of more than a few seconds shows one progress line,
// updated in place; piped, only files over 30 s show progress.
TEST_F(RenderTool, TerminalShowsProgressInPlace)
{
    const int rate = 8000;
    const std::string in = folder + "/six-seconds.wav";
    ASSERT_TRUE(writeWave(in, {std::vector<float>(6 * rate, 0.0f)}, rate));
    int exitCode = -1;
    const std::string seen = runOnTerminal({"--program", "5", in, folder + "/out.wav"}, exitCode);
    ASSERT_EQ(exitCode, 0) << seen;
    // Progress is counted in whole blocks of 256 frames.
    EXPECT_NE(seen.find("\rkorvanti-render:  50% (24064 of 48000 frames)"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\rkorvanti-render: 100% (48000 of 48000 frames)\r\n"), std::string::npos) << seen;
    const RunResult piped = run(kRender, {"--program", "5", in, folder + "/out2.wav"});
    ASSERT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err.find('%'), std::string::npos) << piped.err;

    // A short file shows none, on a terminal too.
    const std::string brief = folder + "/four-seconds.wav";
    ASSERT_TRUE(writeWave(brief, {std::vector<float>(4 * rate, 0.0f)}, rate));
    const std::string quiet = runOnTerminal({"--program", "5", brief, folder + "/out3.wav"}, exitCode);
    ASSERT_EQ(exitCode, 0) << quiet;
    EXPECT_EQ(quiet.find('%'), std::string::npos) << quiet;
}

TEST_F(RenderTool, SameInputTwiceGivesIdenticalOutput)
{
    struct Case
    {
        std::vector<std::string> options;
        std::string input;
    };
    const std::string shortInput = folder + "/short-stereo.wav";
    const std::vector<float> left = guitar(1.5, {KvnPluck{0.0, 146.8, 0.5, 1.0}});
    const std::vector<float> right = guitar(1.5, {KvnPluck{0.1, 196.0, 0.5, 1.0}});
    ASSERT_TRUE(writeWave(shortInput, {left, right}, 44100));
    const Case cases[] = {
        {{}, kDryGuitar},
        {{"--block", "64", "--program", "3"}, kDryGuitar},
        {{"--block", "1000"}, shortInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + (c.options.empty() ? std::string() : " " + c.options[0]));
        std::vector<std::string> argsA = c.options, argsB = c.options;
        argsA.insert(argsA.end(), {c.input, folder + "/a.wav"});
        argsB.insert(argsB.end(), {c.input, folder + "/b.wav"});
        const RunResult a = run(kRender, argsA);
        const RunResult b = run(kRender, argsB);
        ASSERT_EQ(a.exitCode, 0) << a.err;
        ASSERT_EQ(b.exitCode, 0) << b.err;
        const std::string bytesA = readText(folder + "/a.wav");
        EXPECT_GT(bytesA.size(), 44u);
        EXPECT_TRUE(bytesA == readText(folder + "/b.wav"));
    }
    // The quality engine repeats itself to the bit as well.
    {
        const RunResult a = run(kRender, {"--quality", shortInput, folder + "/qa.wav"});
        const RunResult b = run(kRender, {"--quality", shortInput, folder + "/qb.wav"});
        ASSERT_EQ(a.exitCode, 0) << a.err;
        ASSERT_EQ(b.exitCode, 0) << b.err;
        const std::string bytesA = readText(folder + "/qa.wav");
        EXPECT_GT(bytesA.size(), 44u);
        EXPECT_TRUE(bytesA == readText(folder + "/qb.wav"));
    }
    // The output keeps the input's rate and channels, as 32-bit float.
    const kwxWaveContent<float> out = readWave(folder + "/qa.wav");
    EXPECT_EQ(out.sampleRate, 44100);
    EXPECT_EQ(out.channelCount(), 2);
    EXPECT_EQ(out.frames(), static_cast<long long>(left.size()));
    EXPECT_EQ(out.formatTag, 3);
    EXPECT_EQ(out.bitsPerSample, 32);
}

TEST_F(RenderTool, LeadProgramOverTheDryGuitar)
{
    const std::string out = folder + "/lead.wav";
    const RunResult r = run(kRender, {"--program", "2", kDryGuitar, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("480000 frames, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("x real time\n"), std::string::npos) << r.out;
    const kwxWaveContent<float> w = readWave(out);
    ASSERT_EQ(w.channelCount(), 1);
    ASSERT_EQ(w.frames(), 480000);
    EXPECT_EQ(w.sampleRate, 48000);
    double energy = 0.0;
    bool finite = true;
    for (float v : w.channels[0]) {
        finite = finite && std::isfinite(v);
        energy += static_cast<double>(v) * v;
    }
    EXPECT_TRUE(finite);
    EXPECT_GT(std::sqrt(energy / 480000.0), 0.01); // not silent
}

TEST_F(RenderTool, LongFilesShowProgress)
{
    // 40 s of silence at a low rate renders quickly (the chain rests on silence).
    const int rate = 8000;
    const std::string in = folder + "/long.wav";
    ASSERT_TRUE(writeWave(in, {std::vector<float>(40 * rate, 0.0f)}, rate));
    const RunResult r = run(kRender, {"--program", "5", in, folder + "/long-out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("korvanti-render:  50% (160000 of 320000 frames)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("korvanti-render: 100% (320000 of 320000 frames)"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.rfind("320000 frames, ", 0), 0u) << r.out;

    // A short file gets no progress line.
    const RunResult s = run(kRender, {"--program", "5", kDryGuitar, folder + "/short-out.wav"});
    ASSERT_EQ(s.exitCode, 0) << s.err;
    EXPECT_EQ(s.err.find("%"), std::string::npos) << s.err;
}

// Stored chain-header levels from a program are used inside the controls'
// range (-32..32 dB): whatever a bank holds, the output stays finite and no
// louder than with both levels at +32 dB.
TEST_F(RenderTool, HostileProgramLevelsStayInsideTheControls)
{
    const std::string in = folder + "/note.wav";
    ASSERT_TRUE(writeWave(in, {guitar(0.5, {KvnPluck{0.0, 110.0, 0.5, 1.0}})}, 48000));
    auto peakWith = [&](float inputDb, float outputDb, const std::string& name) {
        const std::string bank = folder + "/" + name + ".bank";
        EXPECT_TRUE(writeLeadWithLevels(bank, inputDb, outputDb));
        const std::string out = folder + "/" + name + ".wav";
        const RunResult r = run(kRender, {"--bank", bank, "--program", "2", in, out});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const kwxWaveContent<float> w = readWave(out);
        double peak = w.channels.empty() ? -1.0 : 0.0;
        for (const std::vector<float>& ch : w.channels)
            for (float v : ch)
                peak = std::max(peak, static_cast<double>(std::fabs(v)));
        return peak;
    };
    const double loudest = peakWith(32.0f, 32.0f, "top");
    ASSERT_GT(loudest, 0.0);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float inputDb, outputDb;
    };
    const Case cases[] = {
        {"in600", 600.0f, 0.0f},   {"in5000", 5000.0f, 0.0f}, {"out600", 0.0f, 600.0f},
        {"both-max", FLT_MAX, FLT_MAX}, {"nan", nan, nan},      {"inf", inf, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double peak = peakWith(c.inputDb, c.outputDb, c.name);
        EXPECT_GT(peak, 0.0) << "not silenced";
        EXPECT_LE(peak, loudest * (1.0 + 1e-6));
    }
}

// One sustained note through the lead program: the output holds the note's
// harmonics (the amplifier's distortion), and the cabinet has taken the
// amplifier's high-frequency content away.
TEST_F(RenderTool, LeadSpectrumHasHarmonicsAndCabinetRollOff)
{
    const double f0 = 110.0; // A2
    const std::string in = folder + "/a2.wav";
    ASSERT_TRUE(writeWave(in, {guitar(2.0, {KvnPluck{0.0, f0, 0.5, 4.0}})}, 48000));
    const std::string out = folder + "/a2-lead.wav";
    const RunResult r = run(kRender, {"--program", "2", in, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const kwxWaveContent<float> w = readWave(out);
    ASSERT_EQ(w.channelCount(), 1);

    const std::size_t n = 65536;
    const double rate = 48000.0;
    const std::vector<double> p = powerSpectrum(w.channels[0], 4800, n);
    // Each harmonic band (+-2 %) stands well above the band halfway to the next.
    double harmonics = 0.0, between = 0.0;
    for (int k = 1; k <= 10; ++k) {
        const double h = bandEnergy(p, rate, n, k * f0 * 0.98, k * f0 * 1.02);
        const double b = bandEnergy(p, rate, n, (k + 0.5) * f0 * 0.98, (k + 0.5) * f0 * 1.02);
        harmonics += h;
        between += b;
        if (k <= 6) {
            EXPECT_GT(dB(h / b), 10.0) << "harmonic " << k;
        }
    }
    EXPECT_GT(dB(harmonics / between), 20.0);
    // Overtones the input scarcely had: the 3rd to 6th carry real energy.
    const double fundamental = bandEnergy(p, rate, n, f0 * 0.98, f0 * 1.02);
    for (int k = 3; k <= 6; ++k)
        EXPECT_GT(dB(bandEnergy(p, rate, n, k * f0 * 0.98, k * f0 * 1.02) / fundamental), -40.0) << k;

    const double body = bandEnergy(p, rate, n, 200.0, 4000.0);
    const double top = bandEnergy(p, rate, n, 8000.0, 24000.0);
    EXPECT_LT(dB(top / body), -25.0);

    // The same program without its cabinet keeps far more above 8 kHz: the
    // roll-off is the cabinet's.
    const std::string bank = folder + "/no-cabinet.bank";
    ASSERT_TRUE(writeLeadWithoutCabinet(bank));
    const std::string bare = folder + "/a2-no-cabinet.wav";
    const RunResult rb = run(kRender, {"--bank", bank, "--program", "2", in, bare});
    ASSERT_EQ(rb.exitCode, 0) << rb.err;
    const std::vector<double> pb = powerSpectrum(readWave(bare).channels.at(0), 4800, n);
    const double bareRatio = dB(bandEnergy(pb, rate, n, 8000.0, 24000.0) / bandEnergy(pb, rate, n, 200.0, 4000.0));
    EXPECT_GT(bareRatio - dB(top / body), 20.0) << bareRatio;
}

// A cabinet impulse the tool cannot use is said in one line on standard
// error; the program still renders, without its cabinet.
TEST_F(RenderTool, UnusableCabinetImpulseIsSaidAndRenderingGoesOn)
{
    const std::string fifo = folder + "/impulse-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = folder + "/impulse-sparse.wav";
    {
        const int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (off_t(1) << 31) - 1), 0);
        ::close(fd);
    }
    // Bound from inside the folder: a socket's address holds at most 107
    // bytes, less than a deep temporary folder's path can take.
    ASSERT_EQ(std::system(("cd " + quote(folder) +
                           " && python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"impulse-socket\")'")
                              .c_str()),
              0);
    const std::string socketPath = folder + "/impulse-socket";
    const std::string folderPath = folder + "/impulse-folder";
    std::filesystem::create_directories(folderPath);
    // A WAVE file cut off inside its format chunk.
    const std::string truncated = folder + "/impulse-truncated.wav";
    {
        const char bytes[] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                              3, 0, 1, 0};
        std::ofstream(truncated, std::ios::binary).write(bytes, sizeof bytes);
    }
    const std::string in = folder + "/a2.wav";
    ASSERT_TRUE(writeWave(in, {guitar(1.0, {KvnPluck{0.0, 110.0, 0.5, 1.0}})}, 48000));

    const std::pair<const char*, std::string> cases[] = {
        {"truncated WAVE", truncated},
        {"missing", folder + "/no-such-impulse.wav"},
        {"FIFO", fifo},
        {"character device", "/dev/zero"},
        {"folder", folderPath},
        {"socket", socketPath},
        {"sparse 2 GiB", sparse},
    };
    for (const auto& [what, impulse] : cases) {
        SCOPED_TRACE(what);
        const std::string bank = folder + "/impulse.bank";
        ASSERT_TRUE(writeLeadWithImpulse(bank, impulse));
        const std::string out = folder + "/out.wav";
        std::filesystem::remove(out);
        const RunResult r = run("timeout", {"60", kRender, "--bank", bank, "--program", "2", in, out});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The warning, then the usual line naming the output.
        std::size_t warnings = 0;
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);)
            if (line.find(impulse) != std::string::npos) {
                ++warnings;
                EXPECT_EQ(line.rfind("korvanti-render: warning: ", 0), 0u) << line;
                // A tool without windows sends nobody to a dialog.
                EXPECT_EQ(line.find("dialog"), std::string::npos) << line;
            }
        EXPECT_EQ(warnings, 1u) << r.err;
        EXPECT_EQ(lineCount(r.err), 2u) << r.err;
        EXPECT_GT(readWave(out).frames(), 0);
    }
}

namespace {

// The first factory program holding a module of the type, saved as the only
// program of a bank, with one float of that module's record set to value
// when one is given; answers the program's number, -1 when none holds it.
int writeFactoryProgramWithRecordFloat(const std::string& path, const std::string& type, std::size_t recordOffset,
                                       const float* value)
{
    BANK_FILE_HEADER header;
    kwxProgramList programs;
    if (!kwxBankFile::load(wxString::FromUTF8((kData + "/banks/0.bank").c_str()), &header, &programs))
        return -1;
    for (GENERIC_NATIVE_PROGRAM& p : programs) {
        kwxProgramState state;
        if (kwxProgramBlock::read(p.data.data(), static_cast<int>(p.data.size()), state) != kwxProgramBlock::kOk)
            continue;
        for (kwxProgramModule& m : state.modules) {
            if (m.name != type)
                continue;
            const std::size_t at = (state.version == 11 ? 44 : 8) + recordOffset;
            if (at + 4 > m.block.size())
                return -1;
            if (value != nullptr)
                std::memcpy(m.block.data() + at, value, 4);
            int length = 0;
            char* block = kwxProgramBlock::write(state, &length);
            GENERIC_NATIVE_PROGRAM q;
            q.header = p.header;
            q.header.dataLength = length;
            q.data.assign(block, block + length);
            delete[] block;
            kwxProgramList one{q};
            if (!kwxBankFile::save(wxString::FromUTF8(path.c_str()), kwxBankFile::makeHeader(7, "Record"), &one))
                return -1;
            return static_cast<int>(p.header.programId);
        }
    }
    return -1;
}

} // namespace

// One float of a module's record, changed in a factory program, once made the
// module's output NaN or silenced its filters or levels, and the whole program
// was silent (exit 0): the value takes the template's or the default, and the
// program sounds as it does unchanged.
TEST_F(RenderTool, AnAbsurdModuleRecordValueLeavesTheProgramAudible)
{
    const std::string in = folder + "/note.wav";
    ASSERT_TRUE(writeWave(in, {guitar(1.0, {KvnPluck{0.0, 110.0, 0.5, 1.0}})}, 48000));
    auto levelDb = [&](const std::string& name, const std::string& bank, int program) {
        const std::string out = folder + "/" + name + ".wav";
        const RunResult r = run(kRender, {"--bank", bank, "--program", std::to_string(program), in, out});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const kwxWaveContent<float> w = readWave(out);
        double sum = 0.0;
        std::size_t n = 0;
        for (const std::vector<float>& ch : w.channels)
            for (float v : ch) {
                if (!std::isfinite(v))
                    return std::nan("");
                sum += static_cast<double>(v) * v;
                ++n;
            }
        return 10.0 * std::log10(std::max(sum / static_cast<double>(std::max<std::size_t>(n, 1)), 1e-30));
    };
    struct Case
    {
        const char* type;
        const char* field;
        std::size_t recordOffset; // in the module's record
        float value;
    };
    const Case cases[] = {
        {"amp_tarvexZephron", "diodeGate.loadGainDb", 2276 + 28, 800.0f},
        {"power_tarvexGlowcrest", "tubeOutputStage.plateLoad", 1260 + 96, 1.8e-38f},
        {"power_01", "rectifierSet.chargeSpeed", 672 + 12, 6.8e34f},
        {"pre_tarvexGlowcrest", "signalIO.inputLevel", 1988, 6.8e36f},
        {"amp_tarvexGlowcrest", "transformer.secondaryLowPass", 1864 + 8, std::nanf("")},
        {"amp_tarvexZephron", "outputAdjust", 2184, -1e38f},
        {"convolver", "speaker.amountA", 1044, 1e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.field);
        const std::string plain = folder + "/" + c.type + "-plain.bank";
        const std::string changed = folder + "/" + c.type + "-changed.bank";
        const int program = writeFactoryProgramWithRecordFloat(plain, c.type, c.recordOffset, nullptr);
        ASSERT_GE(program, 0) << "no factory program holds the module";
        ASSERT_EQ(writeFactoryProgramWithRecordFloat(changed, c.type, c.recordOffset, &c.value), program);
        const double expected = levelDb(std::string(c.type) + "-plain", plain, program);
        ASSERT_TRUE(std::isfinite(expected));
        ASSERT_GT(expected, -60.0);
        const double level = levelDb(std::string(c.type) + "-changed", changed, program);
        ASSERT_TRUE(std::isfinite(level)) << "program " << program << ": the output is not finite";
        EXPECT_NEAR(level, expected, 12.0) << "program " << program;
    }
}
