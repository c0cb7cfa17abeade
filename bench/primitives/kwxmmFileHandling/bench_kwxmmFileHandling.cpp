// Throughput of the sample-file path the impulse loaders use: conversion of
// PCM to float, the ".ewav" scrambler, and a whole-file read.
#include "kwxDitherSamples.h"
#include "kwxEwavScrambler.h"
#include "kwxWaveFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

void BM_Pcm24ToFloat(benchmark::State& state)
{
    const int frames = 65536;
    // Interleaved stereo, three bytes per sample: 65536 * 2 * 3 = 393216 bytes.
    std::vector<unsigned char> src(static_cast<size_t>(frames) * 2 * 3);
    // The cast keeps the low eight bits, so i = 20 gives 260 - 256 = 4. The pattern repeats every
    // 256 bytes, which is no multiple of 3, so successive samples differ.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<unsigned char>(i * 13);
    std::vector<float> dst(static_cast<size_t>(frames) * 2);
    // Built outside the timed loop, so only the conversion is measured.
    kwxDitherSamples d(KWX_SF_PCM24, KWX_SF_FLOAT32);
    for (auto _ : state) {
        d.dither(src.data(), dst.data(), frames, 2);
        benchmark::DoNotOptimize(dst.data());
    }
    // An item is one sample of one channel, 131072 per iteration.
    state.SetItemsProcessed(state.iterations() * frames * 2);
}
BENCHMARK(BM_Pcm24ToFloat);

void BM_FloatTo16WithErrorFeedback(benchmark::State& state)
{
    const int frames = 65536;
    std::vector<float> src(static_cast<size_t>(frames) * 2);
    // The peak of 0.8 stays below full scale, leaving headroom in the 16-bit result.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = 0.8f * std::sin(0.001f * static_cast<float>(i));
    std::vector<std::int16_t> dst(src.size());
    kwxDitherSamples d(KWX_SF_FLOAT32, KWX_SF_PCM16);
    for (auto _ : state) {
        d.dither(src.data(), dst.data(), frames, 2);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * frames * 2);
}
BENCHMARK(BM_FloatTo16WithErrorFeedback);

void BM_EwavScrambler(benchmark::State& state)
{
    std::vector<unsigned char> data(1 << 20, 0x5A);
    for (auto _ : state) {
        // Works in place: each pass takes the previous pass's output, and the 0x5A fill is only
        // the first input.
        kwxEwavScrambler::apply(data.data(), data.size(), 0, 7);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(data.size()));
}
BENCHMARK(BM_EwavScrambler);

// A one-second stereo float impulse response, read whole as the convolver does.
void BM_ReadImpulseFile(benchmark::State& state)
{
    const std::string dir = (std::filesystem::temp_directory_path() / "kwx-bench-wave").string();
    std::filesystem::create_directories(dir);
    const wxString path = wxString::FromUTF8(dir + "/ir.ewav");
    std::vector<std::vector<float>> ir(2, std::vector<float>(48000));
    // Decays to 1/e at sample 2000 and to about 4e-11 at the end, still a normal float, not a
    // denormal.
    for (size_t i = 0; i < 48000; ++i)
        ir[0][i] = ir[1][i] = std::exp(-0.0005f * static_cast<float>(i));
    // Written once per argument, before timing starts; the argument goes to the writer only.
    kwxWriteFloatWaveFile(path, ir, 48000, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh object each time, so its allocation and release count towards the read.
        kwxWaveContent<float> c;
        kwxReadWaveFile(path, c, 1000000);
        benchmark::DoNotOptimize(c.channels.data());
    }
    // 48000 frames in two channels make 96000 samples per read.
    state.SetItemsProcessed(state.iterations() * 96000);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadImpulseFile)->Arg(0)->Arg(7);

} // namespace
