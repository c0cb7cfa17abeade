// Cost of the analysis of one spectral capture: the two channels mixed, the
// Hann window, the 8192-point FFT and the 4096 levels and phases. Goal: the
// whole at most 0.3 ms, so Refresh answers at once.
#include <benchmark/benchmark.h>

#include "kwxMeasure.h"
#include "kwxMeasureAnalysis.h"
#include "kwxMeasureFakeCore.h"

#include <cmath>
#include <vector>

namespace {

// The response of a one-pole low-pass to the measurement impulse, in both channels.
void capture(std::vector<float>& left, std::vector<float>& right)
{
    left.assign(kKwxMeasureLength, 0.0f);
    const double a = std::exp(-2.0 * M_PI * 1000.0 / 44100.0);
    double y = 0.0;
    for (int n = kKwxMeasureImpulseFrame; n < kKwxMeasureLength; ++n) {
        y = (1.0 - a) * (n == kKwxMeasureImpulseFrame ? 0.01 : 0.0) + a * y;
        left[n] = static_cast<float>(y);
    }
    right = left;
}

void BM_MeasureWindowAndFft(benchmark::State& state)
{
    kwxMeasureSpectrum spectrum;
    std::vector<float> left, right, work(kKwxMeasureLength), packed(kKwxMeasureLength);
    capture(left, right);
    for (auto _ : state) {
        work = left;
        spectrum.transform(work.data(), packed.data());
        benchmark::DoNotOptimize(packed.data());
    }
}
BENCHMARK(BM_MeasureWindowAndFft)->Unit(benchmark::kMicrosecond);

void BM_MeasureLevelsAndPhases(benchmark::State& state)
{
    kwxMeasureSpectrum spectrum;
    std::vector<float> left, right, packed(kKwxMeasureLength), levels(kKwxMeasureBins), phases(kKwxMeasureBins);
    capture(left, right);
    spectrum.transform(left.data(), packed.data());
    for (auto _ : state) {
        const kwxMeasureExtremes e = kwxMeasureLevelsAndPhases(packed.data(), levels.data(), phases.data());
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(levels.data());
    }
}
BENCHMARK(BM_MeasureLevelsAndPhases)->Unit(benchmark::kMicrosecond);

// Everything after the module has run: goal <= 300 us.
void BM_MeasureAnalysisOfOneCapture(benchmark::State& state)
{
    kwxMeasureSpectrum spectrum;
    std::vector<float> left, right, work, packed(kKwxMeasureLength), levels(kKwxMeasureBins),
        phases(kKwxMeasureBins);
    capture(left, right);
    for (auto _ : state) {
        work = left;
        kwxMeasureMixToMono(work.data(), right.data(), kKwxMeasureLength);
        spectrum.transform(work.data(), packed.data());
        const kwxMeasureExtremes e = kwxMeasureLevelsAndPhases(packed.data(), levels.data(), phases.data());
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(phases.data());
    }
}
BENCHMARK(BM_MeasureAnalysisOfOneCapture)->Unit(benchmark::kMicrosecond);

// A whole Refresh of each dialog on a pass-through module, buffers, protocol
// and analysis included (drawing is the graph's). Goal: well inside 100 ms.
void BM_MeasureRefreshFrequencyResponse(benchmark::State& state)
{
    kwxFakeCore core;
    for (auto _ : state) {
        core.calls.clear();
        benchmark::DoNotOptimize(kwxMeasureFrequencyResponse(&core, 4.5f).ok);
    }
}
BENCHMARK(BM_MeasureRefreshFrequencyResponse)->Unit(benchmark::kMicrosecond);

void BM_MeasureRefreshHarmonics(benchmark::State& state)
{
    kwxFakeCore core;
    for (auto _ : state) {
        core.calls.clear();
        benchmark::DoNotOptimize(kwxMeasureHarmonics(&core, kwxThdChoices{}).ok);
    }
}
BENCHMARK(BM_MeasureRefreshHarmonics)->Unit(benchmark::kMicrosecond);

void BM_MeasureRefreshTransientFiveSeconds(benchmark::State& state)
{
    kwxFakeCore core;
    for (auto _ : state) {
        core.calls.clear();
        benchmark::DoNotOptimize(kwxMeasureTransient(&core, nullptr, kwxTransientChoices{300, 0, 100, 5000}).ok);
    }
}
BENCHMARK(BM_MeasureRefreshTransientFiveSeconds)->Unit(benchmark::kMicrosecond);

void BM_MeasureImpulseCapture(benchmark::State& state)
{
    kwxFakeCore core;
    for (auto _ : state) {
        core.calls.clear();
        benchmark::DoNotOptimize(kwxCaptureImpulseResponse(&core).frames);
    }
}
BENCHMARK(BM_MeasureImpulseCapture)->Unit(benchmark::kMicrosecond);

} // namespace
