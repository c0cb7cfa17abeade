// Direct FIR cost per frame: impulse lengths 256 to 16384 taps, mono and
// stereo, the real-time engine at 44.1 and 48 kHz and the quality engine at
// 176.4 kHz. Target: 1024 taps, mono, 48 kHz, float at most 45 ns per frame.
// Blocks of 256 go through processBlock as in the cabinet module; "single"
// runs inline_process per sample instead; blocks of 100 show what the single
// samples that realign the groups of eight cost. BM_FirForm sets one length
// against both forms, the direct sum and the FFT partitions behind a direct
// head, to place the length from which the partitions take over.
#include "kwxcConvolver.h"

#include <benchmark/benchmark.h>
#include <climits>
#include <random>
#include <vector>

namespace {

constexpr int kMaxBlock = 256;

template <typename T, int Q>
void BM_Fir(benchmark::State& state, float rate)
{
    const int taps = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(3));
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<T> h(static_cast<std::size_t>(taps));
    for (T& v : h)
        v = static_cast<T>(d(gen));
    kwxcConvolver<T, Q> fir;
    if (state.range(4) >= 0)
        fir.partitionFrom = state.range(4) != 0 ? 0 : INT_MAX;
    fir.set(h.data(), taps, 1, rate, rate, -1e30f);
    std::vector<T> x[2];
    for (auto& b : x) {
        b.resize(kMaxBlock);
        for (T& v : b)
            v = static_cast<T>(d(gen));
    }
    const bool perSample = state.range(2) != 0;
    for (auto _ : state) {
        for (int c = 0; c < channels; ++c) {
            T* p = x[c].data();
            if (perSample) {
                for (int i = 0; i < block; ++i)
                    p[i] = fir.inline_process(p[i], c);
            } else {
                fir.processBlock(p, block, c);
            }
            // Keep the signal from dying away or growing.
            for (int i = 0; i < block; ++i)
                p[i] = p[i] * T(0.5) + T(0.001);
        }
        benchmark::ClobberMemory();
    }
    // Frames per second, inverted: time per frame.
    state.counters["frame_time"] = benchmark::Counter(double(block),
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(fir.getLength() == taps ? "" : "length mismatch");
}

void FirArgs(benchmark::internal::Benchmark* b)
{
    for (int channels : {1, 2})
        for (int taps : {256, 1024, 4096, 16384})
            b->Args({taps, channels, 0, kMaxBlock, -1});
    b->Args({1024, 1, 1, kMaxBlock, -1}); // one sample at a time, for comparison
    b->Args({1024, 1, 0, 100, -1});
    b->ArgNames({"taps", "channels", "single", "block", "fft"});
}

// fft: 0 the direct sum, 1 the partitions, whatever the length.
void FormArgs(benchmark::internal::Benchmark* b)
{
    for (int taps : {256, 384, 512, 640, 768, 896, 1024, 1626, 2048, 4096, 6600})
        for (int fft : {0, 1})
            b->Args({taps, 1, 0, kMaxBlock, fft});
    b->ArgNames({"taps", "channels", "single", "block", "fft"});
}

} // namespace

void BM_FirFloat44k1(benchmark::State& s) { BM_Fir<float, 0>(s, 44100.0f); }
void BM_FirFloat48k(benchmark::State& s) { BM_Fir<float, 0>(s, 48000.0f); }
void BM_FirDouble176k4(benchmark::State& s) { BM_Fir<double, 1>(s, 176400.0f); }
BENCHMARK(BM_FirFloat44k1)->Apply(FirArgs);
BENCHMARK(BM_FirFloat48k)->Apply(FirArgs);
BENCHMARK(BM_FirDouble176k4)->Apply(FirArgs);
void BM_FirFormFloat48k(benchmark::State& s) { BM_Fir<float, 0>(s, 48000.0f); }
void BM_FirFormDouble192k(benchmark::State& s) { BM_Fir<double, 1>(s, 192000.0f); }
BENCHMARK(BM_FirFormFloat48k)->Apply(FormArgs);
BENCHMARK(BM_FirFormDouble192k)->Apply(FormArgs);
