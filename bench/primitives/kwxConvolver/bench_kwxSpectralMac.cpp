// The spectral multiply-add at the size of the Glowcrest spring reverb (N = 512;
// 188 partitions in the real-time engine, 751 in the quality engine): one, two
// and three blocks per pass over the spectra, in ns per block.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kwxSpectralMac.h"

namespace {

// Supplies random spectra to three benchmarks that differ only in how many output blocks one pass
// produces. Each builds its data before the loop, so allocation and filling are not timed, and
// then calls the multiply-add with two lists of pointers. The lists point into the struct's own
// vectors, so these must not be resized, and a copied struct would still point into the original.
// Each counter divides the pass time by its number of blocks, which makes the three comparable.
template <typename T>
struct Spectra
{
    // The input has two spectra more than the impulse: 188 partitions give 190 and 188, each of n
    // values.
    Spectra(int parts, int n)
        : input(static_cast<std::size_t>(parts + 2) * n), impulse(static_cast<std::size_t>(parts) * n)
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> d(-1.0, 1.0);
        for (auto& v : input)
            v = T(d(rng));
        for (auto& v : impulse)
            v = T(d(rng));
        // Runs to parts + 1 inclusive, so a gets one pointer for each of the parts + 2 input
        // spectra.
        for (int p = 0; p <= parts + 1; ++p)
            a.push_back(input.data() + static_cast<std::size_t>(p) * n);
        for (int p = 0; p < parts; ++p)
            b.push_back(impulse.data() + static_cast<std::size_t>(p) * n);
    }
    std::vector<T> input, impulse;
    std::vector<const T*> a, b;
};

template <typename T>
void single(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    constexpr int n = 512;
    Spectra<T> s(parts, n);
    std::vector<T> q(n);
    for (auto _ : state) {
        kwxSpectralMac<T>::accumulate(q.data(), s.a.data(), s.b.data(), parts, n);
        benchmark::DoNotOptimize(q.data());
    }
    // The rate flag multiplies by the iterations and divides by the time; kInvert turns that into
    // time per block.
    state.counters["ns_per_block"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename T>
void pair(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    constexpr int n = 512;
    Spectra<T> s(parts, n);
    std::vector<T> q0(n), q1(n);
    for (auto _ : state) {
        kwxSpectralMac<T>::accumulatePair(q0.data(), q1.data(), s.a.data(), s.b.data(), parts, n);
        benchmark::DoNotOptimize(q0.data());
        benchmark::DoNotOptimize(q1.data());
    }
    // A pass yields two blocks, so 300 ns per pass is reported as 150 ns.
    state.counters["ns_per_block"] =
        benchmark::Counter(2.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename T>
void triple(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    constexpr int n = 512;
    Spectra<T> s(parts, n);
    std::vector<T> q0(n), q1(n), q2(n);
    for (auto _ : state) {
        kwxSpectralMac<T>::accumulateTriple(q0.data(), q1.data(), q2.data(), s.a.data(), s.b.data(), parts, n);
        benchmark::DoNotOptimize(q0.data());
        benchmark::DoNotOptimize(q1.data());
        benchmark::DoNotOptimize(q2.data());
    }
    // Must match the three outputs of accumulateTriple, or the comparison with single and pair is
    // skewed.
    state.counters["ns_per_block"] =
        benchmark::Counter(3.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK_TEMPLATE(single, double)->Arg(8)->Arg(188)->Arg(751);
BENCHMARK_TEMPLATE(pair, double)->Arg(8)->Arg(188)->Arg(751);
BENCHMARK_TEMPLATE(triple, double)->Arg(8)->Arg(188)->Arg(751);
BENCHMARK_TEMPLATE(single, float)->Arg(188)->Arg(751);
BENCHMARK_TEMPLATE(pair, float)->Arg(188)->Arg(751);
BENCHMARK_TEMPLATE(triple, float)->Arg(188)->Arg(751);
