// Cost of the logging calls that stand in every processing path: with logging
// off, a record or a scope must be no more than a flag test.
#include "kwxCrackers.h"
#include "ulxLog.h"

#include <benchmark/benchmark.h>

static void BM_DisabledLog(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        KWX_LOG(ULX_LOG_VERBOSE, "block %d gain %f", value, 0.5);
        benchmark::DoNotOptimize(++value);
    }
}
BENCHMARK(BM_DisabledLog);

static void BM_DisabledLogDirectCall(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        ulxLogAllFields(__FILE__, __LINE__, ULX_LOG_VERBOSE, "block %d", value);
        benchmark::DoNotOptimize(++value);
    }
}
BENCHMARK(BM_DisabledLogDirectCall);

static void BM_DisabledScope(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        KWX_SCOPE("process");
        benchmark::DoNotOptimize(++value);
    }
}
BENCHMARK(BM_DisabledScope);

static void BM_Baseline(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(++value);
}
BENCHMARK(BM_Baseline);

// For comparison: a record that is formatted and built into a row (observer
// installed, no file).
static void BM_EnabledLogNoFile(benchmark::State& state)
{
    ulxLogSetObserver([](const ulxLogRecord& r) { benchmark::DoNotOptimize(r.row); });
    int value = 0;
    for (auto _ : state) {
        KWX_LOG(ULX_LOG_VERBOSE, "block %d gain %f", value, 0.5);
        benchmark::DoNotOptimize(++value);
    }
    ulxLogSetObserver({});
}
BENCHMARK(BM_EnabledLogNoFile);

static void BM_SilentSanitiser(benchmark::State& state)
{
    float32le f;
    f = 0.25f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(static_cast<float>(f));
    }
}
BENCHMARK(BM_SilentSanitiser);
