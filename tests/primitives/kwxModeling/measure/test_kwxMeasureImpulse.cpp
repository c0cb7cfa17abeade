// The impulse response for saving: capture, normalising, trimming, the file
// written and the save flow with its messages.
#include "kwxMeasure.h"
#include "kwxMeasureAnalysis.h"
#include "kwxMeasureFakeCore.h"
#include "kwxMeasureSave.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh directory for one test, deleted with its contents when the object goes out of scope.
// Tests can therefore compare the complete list of names without seeing files from another test.
class TempDir
{
public:
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "kwx-measure-XXXXXX").string();
        // mkdtemp writes the generated name over the X characters, so it needs the string's own
        // writable buffer.
        path = mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        // With an error code remove_all reports failure without a filesystem exception, which must
        // not leave a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(path))
            n.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to make comparisons
        // with a fixed list repeatable. Only the top level is listed; files inside a subfolder
        // need their own check.
        std::sort(n.begin(), n.end());
        return n;
    }
    wxString file(const char* name) const { return wxString::FromUTF8((path / name).string()); }
    fs::path path;
};

std::vector<unsigned char> readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit value; the bytes 44 AC 00 00 give 44100. The caller must make sure
// that four bytes exist at the offset.
std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at)
{
    // The top byte is widened to unsigned first, because shifting an int of 128 or more left by 24
    // would run into the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t u16(const std::vector<unsigned char>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The fields start at zero and the sample list empty, so a file that is missing or is not a RIFF
// wave fails the later comparisons instead of passing unnoticed.
struct WaveFile
{
    int format = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0, byteRate = 0;
    std::vector<float> samples;
    bool hasData = false;
};

// A plain reading of the RIFF chunks, independent of the file layer.
WaveFile parseWave(const fs::path& p)
{
    WaveFile w;
    const std::vector<unsigned char> b = readAll(p);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return w;
    // The RIFF size does not count its own eight header bytes, so it must equal the file length
    // minus 8. This catches a header that was not updated after the data was written.
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint32_t size = u32(b, at + 4);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            // The offsets include the chunk's eight-byte header, so the format tag, the first
            // field of the body, sits at 8.
            w.format = u16(b, at + 8);
            w.channels = u16(b, at + 10);
            w.rate = u32(b, at + 12);
            w.byteRate = u32(b, at + 16);
            w.blockAlign = u16(b, at + 20);
            w.bits = u16(b, at + 22);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            w.hasData = true;
            w.samples.resize(size / 4);
            std::memcpy(w.samples.data(), b.data() + at + 8, size);
        }
        // Chunks are padded to an even length, and the padding byte is not part of the stored
        // size. A body of 5 bytes thus advances 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return w;
}

} // namespace

TEST(MeasureImpulse, BlocksCoverJustOverOneSecond)
{
    struct Case
    {
        float rate;
        int blocks;
    };
    // The count is the rate divided by 1024, rounded up: 44100 / 1024 = 43.07 gives 44, while 1024
    // divides evenly and gives 1. A rate of 0 gives no blocks.
    for (const Case& c : {Case{44100.0f, 44}, Case{48000.0f, 47}, Case{1024.0f, 1}, Case{176400.0f, 173},
                          Case{0.0f, 0}}) {
        EXPECT_EQ(kwxIrBlocks(c.rate), c.blocks) << c.rate;
    }
}

TEST(MeasureImpulse, CapturedResponseIsNormalisedAndTrimmed)
{
    struct Case
    {
        const char* name;
        std::vector<float> taps; // empty: the module is silent
        std::vector<float> samples;
    };
    // Samples are interleaved left and right, so each frame shows up as a pair. For the short FIR,
    // dividing by the peak of 0.5 turns the taps into 0, 1, 0.5 and 0.002. The leading zero and
    // the final 0.002 fall below the trim threshold of about 0.0039, which leaves two frames.
    const Case cases[] = {
        {"identity", {1.0f}, {1.0f, 1.0f}},
        {"gain", {0.25f}, {1.0f, 1.0f}},
        {"short FIR", {0.0f, 0.5f, 0.25f, 0.001f}, {1.0f, 1.0f, 0.5f, 0.5f}},
        {"silence", {}, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<kwxFakeCore> core;
        // Silence is made with a zero gain because kwxFirCore needs at least one tap: its
        // transfer() starts at the last history entry and writes the first.
        if (c.taps.empty())
            core = std::make_unique<kwxGainCore>(0.0f);
        else
            core = std::make_unique<kwxFirCore>(c.taps);
        const kwxImpulseResponse ir = kwxCaptureImpulseResponse(core.get());
        // A silent module still counts as a successful capture, only with zero frames; refusing to
        // save it is left to the save flow.
        ASSERT_TRUE(ir.ok) << c.name;
        EXPECT_EQ(ir.frames, static_cast<int>(c.samples.size() / 2)) << c.name;
        EXPECT_EQ(ir.samples, c.samples) << c.name;
        // The captured length is the count before trimming, 44 blocks of 1024 frames, so it is the
        // same in every case.
        EXPECT_EQ(ir.capturedFrames, 45056);
    }
}

TEST(MeasureImpulse, TrimKeepsTheFramesFromFirstToLastAboveMinus48Db)
{
    const float t = static_cast<float>(std::exp(-48.0 / 8.656)); // 0.0039058
    EXPECT_NEAR(t, 0.0039058f, 1e-7f);
    struct Case
    {
        std::vector<float> in;
        std::vector<float> out;
    };
    // In the first case the frame at 0.005 scales to 0.0025, below the threshold, yet it stays
    // because the later 0.01 scales to 0.005 and marks the end. In the third case the samples are
    // not zero, but the two channels cancel in every frame, so nothing is left.
    const Case cases[] = {
        // Peak 2 scaled to 1; the frames below the threshold at both ends go.
        {{0, 0, 0.001f, 0.001f, 2.0f, 2.0f, -1.0f, 1.0f, 0.005f, 0.005f, 0.01f, 0.01f, 0.002f, 0.002f, 0, 0},
         {1.0f, 1.0f, -0.5f, 0.5f, 0.0025f, 0.0025f, 0.005f, 0.005f}},
        // The level is |l + r| / 2: opposite channels cancel, and a quiet frame
        // between loud ones stays.
        {{1.0f, 1.0f, 0, 0, 0.5f, -0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 0, 0, 0.5f, -0.5f, 0.5f, 0.5f}},
        {{0.5f, -0.5f, 0, 0}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<float> v = c.in;
        // The vector is scaled and shortened in place, and the return value counts stereo frames,
        // half the number of floats.
        const int frames = kwxIrNormaliseAndTrim(v);
        EXPECT_EQ(frames, static_cast<int>(c.out.size() / 2));
        ASSERT_EQ(v.size(), c.out.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_FLOAT_EQ(v[i], c.out[i]) << i;
    }
}

TEST(MeasureImpulse, FileIsStereoFloatWaveAtTheModulesRate)
{
    TempDir dir;
    kwxFirCore fir({0.0f, 0.5f, 0.25f, 0.001f}, 48000.0f);
    const kwxImpulseResponse ir = kwxCaptureImpulseResponse(&fir);
    ASSERT_EQ(kwxWriteImpulseResponse(dir.file("fir.wav"), ir.samples.data(), ir.frames, ir.rate),
              kwxIrSaveResult::saved);
    const WaveFile w = parseWave(dir.path / "fir.wav");
    // Format tag 3 means IEEE float samples. A stereo frame of 32-bit values takes 8 bytes, which
    // gives the block size and the byte rate.
    EXPECT_EQ(w.format, 3);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 48000u);
    EXPECT_EQ(w.byteRate, 8u * 48000u);
    EXPECT_EQ(w.blockAlign, 8);
    EXPECT_EQ(w.bits, 32);
    EXPECT_EQ(w.samples, (std::vector<float>{1.0f, 1.0f, 0.5f, 0.5f}));
    // The exact list also shows that no temporary file stays beside the result.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"fir.wav"});
}

TEST(MeasureImpulse, SavePathEndsInWav)
{
    struct Case
    {
        const char* chosen;
        const char* path;
    };
    // Only the last extension of the file name is replaced, so "my.amp.aif" keeps its inner dot. A
    // dot in a folder name, as in "/home/u.d/amp", is not taken for an extension.
    const Case cases[] = {
        {"/home/u/amp.aif", "/home/u/amp.wav"},
        {"/home/u/amp", "/home/u/amp.wav"},
        {"/home/u/amp.wav", "/home/u/amp.wav"},
        {"/home/u/my.amp.aif", "/home/u/my.amp.wav"},
        {"/home/u.d/amp", "/home/u.d/amp.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxIrSavePath(c.chosen), c.path) << c.chosen;
}

TEST(MeasureImpulse, SaveWritesTheFreshCaptureUnderTheWavName)
{
    TempDir dir;
    kwxFakeCore core;
    int asked = 0;
    const kwxIrSaveOutcome out = kwxSaveImpulseResponse(&core, dir.file("amp.aif"), [&](const wxString&) {
        ++asked;
        return true;
    });
    EXPECT_TRUE(out.close);
    EXPECT_EQ(out.message, "");
    EXPECT_EQ(out.path, dir.file("amp.wav"));
    EXPECT_EQ(asked, 0) << "nothing of that name existed";
    EXPECT_EQ(dir.names(), std::vector<std::string>{"amp.wav"});
    const WaveFile w = parseWave(dir.path / "amp.wav");
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.samples, (std::vector<float>{1.0f, 1.0f}));
    // Both depths back at zero mean that each skip and lock was matched by its release.
    EXPECT_EQ(core.skipDepth, 0);
    EXPECT_EQ(core.lockDepth, 0);
}

TEST(MeasureImpulse, ANewExtensionNamingAnExistingFileAsksAgain)
{
    struct Case
    {
        const char* chosen;
        bool answer;
        int asked;
        bool replaced;
    };
    // The question is needed only when changing the extension leads to a name the user did not
    // pick and that file exists. In the last row the answer would be no, but it is never asked
    // for, so the file is replaced.
    const Case cases[] = {
        {"amp.aif", false, 1, false}, // no: nothing is captured or written
        {"amp.aif", true, 1, true},
        {"amp", true, 1, true},
        {"amp.wav", false, 0, true}, // the selector already asked about this path
    };
    for (const Case& c : cases) {
        TempDir dir;
        {
            // The inner scope closes the stream, so the three bytes are on disk before the save
            // looks at the file.
            std::ofstream old(dir.path / "amp.wav", std::ios::binary);
            old << "old";
        }
        kwxGainCore core(0.5f);
        int asked = 0;
        wxString askedAbout;
        const kwxIrSaveOutcome out = kwxSaveImpulseResponse(&core, dir.file(c.chosen), [&](const wxString& p) {
            ++asked;
            askedAbout = p;
            return c.answer;
        });
        EXPECT_EQ(asked, c.asked) << c.chosen;
        if (c.asked > 0) {
            EXPECT_EQ(askedAbout, dir.file("amp.wav"));
        }
        EXPECT_EQ(out.close, c.replaced) << c.chosen;
        EXPECT_EQ(out.message, "") << c.chosen;
        const std::vector<unsigned char> bytes = readAll(dir.path / "amp.wav");
        // The old content is exactly 3 bytes long and a wave file is longer, so the size alone
        // tells whether it was replaced.
        EXPECT_EQ(bytes.size() != 3, c.replaced) << c.chosen;
        EXPECT_EQ(core.streamFrames > 0, c.replaced) << "a refused save does not drive the module";
        EXPECT_EQ(dir.names(), std::vector<std::string>{"amp.wav"});
    }
}

TEST(MeasureImpulse, FailuresShowTheirMessageAndLeaveNothingBehind)
{
    // An empty response writes nothing at all.
    {
        TempDir dir;
        kwxGainCore silent(0.0f);
        const kwxIrSaveOutcome out = kwxSaveImpulseResponse(&silent, dir.file("amp.wav"), {});
        EXPECT_FALSE(out.close);
        EXPECT_EQ(out.message, "The module gave no response; nothing was saved.");
        EXPECT_TRUE(dir.names().empty());
    }
    // No file name at all, only the folder: nothing is captured or written.
    for (const char* chosen : {"", "sub/"}) {
        TempDir dir;
        // The subfolder really exists, so "sub/" is refused for lacking a file name and not for
        // naming a missing folder.
        fs::create_directories(dir.path / "sub");
        kwxGainCore core(0.5f);
        const kwxIrSaveOutcome out = kwxSaveImpulseResponse(&core, dir.file(chosen), {});
        EXPECT_FALSE(out.close) << chosen;
        EXPECT_EQ(out.message, "Please provide a filename.") << chosen;
        EXPECT_EQ(core.streamFrames, 0) << chosen;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"sub"}) << chosen;
        EXPECT_TRUE(fs::is_empty(dir.path / "sub")) << chosen;
    }
    // A folder that does not exist.
    {
        TempDir dir;
        kwxFakeCore core;
        const kwxIrSaveOutcome out = kwxSaveImpulseResponse(&core, dir.file("missing/amp.wav"), {});
        EXPECT_FALSE(out.close);
        EXPECT_EQ(out.message, "Please provide a filename.");
        EXPECT_TRUE(dir.names().empty());
    }
    // A write that fails part-way: the old file is kept and no temporary is left.
    {
        TempDir dir;
        {
            std::ofstream old(dir.path / "amp.wav", std::ios::binary);
            old << "old";
        }
        const float frame[2] = {1.0f, 1.0f};
        // The rate of 0 is what makes this write fail; the frame itself is valid.
        const kwxIrSaveResult r = kwxWriteImpulseResponse(dir.file("amp.wav"), frame, 1, 0);
        EXPECT_EQ(r, kwxIrSaveResult::writeFailed);
        EXPECT_EQ(kwxIrSaveMessage(r), "Could not save file.");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"amp.wav"});
        EXPECT_EQ(readAll(dir.path / "amp.wav").size(), 3u);
    }
    // No memory for the capture.
    {
        TempDir dir;
        kwxFakeCore core;
        // The argument 0 makes the capture run out of memory, and -1 switches that off again. The
        // reset comes straight after the call because the setting lies outside this test's objects
        // and would otherwise reach later captures.
        kwxMeasureFailAllocation(0);
        const kwxIrSaveOutcome out = kwxSaveImpulseResponse(&core, dir.file("amp.wav"), {});
        kwxMeasureFailAllocation(-1);
        EXPECT_FALSE(out.close);
        EXPECT_EQ(out.message, kKwxMeasureNoMemoryText);
        EXPECT_TRUE(dir.names().empty());
        // The skip and the lock must be released on the failure path too, or the module would stay
        // silenced and locked.
        EXPECT_EQ(core.skipDepth, 0);
        EXPECT_EQ(core.lockDepth, 0);
    }
    EXPECT_EQ(kwxIrSaveMessage(kwxIrSaveResult::saved), "");
}
