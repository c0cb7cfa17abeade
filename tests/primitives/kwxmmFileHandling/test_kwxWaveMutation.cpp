// Thousands of corrupted variants of valid WAVE and Wave64 files go through
// every reading path. Nothing may crash, read out of bounds (the sanitizer
// build checks) or allocate a block larger than the file could justify.
#include "kwxTestFiles.h"
#include "kwxWaveFile.h"
#include "kwxmmFileHandling.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kwxtest;

namespace {

Bytes validRiff()
{
    ByteBuilder pcm;
    for (int i = 0; i < 64; ++i)
        pcm.u16(static_cast<unsigned>(i * 1000));
    Bytes kwxe(128, 0);
    kwxe[0] = '4';
    return riffFile({riffChunk("LIST", {'I', 'N', 'F', 'O', 'x'}), riffChunk("kwxe", kwxe),
                     riffChunk("fmt ", fmtPayload(1, 2, 44100, 16, 4)), riffChunk("data", pcm.b)});
}

Bytes validWave64(const wxString& path)
{
    std::vector<float> s(96, 0.125f);
    EXPECT_TRUE(kwxWriteFloatWaveFile(path, s.data(), 48, 2, 48000, 0, true));
    return readBytes(path);
}

// Answers whether the samples could be read.
bool readEverything(const wxString& path, int kind)
{
    bool readable = false;
    kwxmmFileHandling f(path, kind, false);
    if (f.IsOpened()) {
        f.getWaveChannels();
        f.getWaveSampleRate();
        f.getWaveSamples();
        int frames = 0;
        std::unique_ptr<float[]> data(f.getWaveData(1000000, frames, KWX_CHUNK_DATA));
        if (data) {
            EXPECT_GT(frames, 0);
            readable = true;
        }
        int n = 0;
        wxString t;
        f.getEncoding(n, t);
    }
    kwxmmFileHandling walk(path, kind, false);
    unsigned char* payload = nullptr;
    long long size = 0;
    int index = 0;
    for (int guard = 0; guard < 64 && walk.ReadNextChunk(&payload, &size, &index); ++guard) {
        delete[] payload;
        payload = nullptr;
    }
    kwxWaveContent<float> content;
    kwxReadWaveFile(path, content);
    return readable;
}

void mutateAndRead(const Bytes& valid, int kind, std::uint32_t seed, int variants)
{
    MessageCapture messages; // the format messages go to the sink, not to a dialog
    LogCapture log;          // logging on: every log argument is evaluated too
    Mutator mutator(seed);
    const wxString path = testPath("mutation", "variant-" + std::to_string(kind));
    int readable = 0;
    for (int v = 0; v < variants; ++v) {
        const Bytes bytes = mutator.mutate(valid);
        writeBytes(path, bytes);
        LargestAllocation::start();
        readable += readEverything(path, kind) ? 1 : 0;
        const size_t largest = LargestAllocation::stop();
        // Floats for 8-bit data take four times the file's bytes; 64 KiB covers fixed work areas.
        if (LargestAllocation::available()) {
            ASSERT_LE(largest, 4 * bytes.size() + 65536) << "variant " << v;
        }
        messages.texts.clear();
        log.records.clear();
    }
    // The corruptions reach the sample reader as well as the header checks.
    EXPECT_GT(readable, variants / 10);
    EXPECT_LT(readable, variants);
}

} // namespace

TEST(kwxWaveMutation, AllocationTrackingSeesLargeBlocks)
{
    if (!LargestAllocation::available())
        GTEST_SKIP() << "block sizes are tracked in the sanitizer build";
    LargestAllocation::start();
    auto block = std::make_unique<char[]>(123456);
    block[0] = 1;
    EXPECT_GE(LargestAllocation::stop(), 123456u);
}

TEST(kwxWaveMutation, CorruptedRiffFiles)
{
    const Bytes valid = validRiff();
    const wxString path = testPath("mutation", "valid.wav");
    writeBytes(path, valid);
    kwxWaveContent<float> ok;
    ASSERT_TRUE(kwxReadWaveFile(path, ok)) << "the seed file itself is valid";
    mutateAndRead(valid, 1, 20261216u, 2500);
}

TEST(kwxWaveMutation, CorruptedWave64Files)
{
    const Bytes valid = validWave64(testPath("mutation", "valid.w64"));
    ASSERT_GT(valid.size(), 100u);
    mutateAndRead(valid, 2, 6412u, 2500);
}
