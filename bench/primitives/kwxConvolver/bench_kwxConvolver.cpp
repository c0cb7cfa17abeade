// Cost of the convolver's block and per-sample paths against zita-convolver in
// its single-partition-size mode (partition = block), same impulse, same block,
// one channel, single precision. Prints kwx / zita CPU-time ratios at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sched.h>
#include <zita-convolver.h>

#include "kwxMessage.h"
#include "kwxcFFTConvolver.h"

namespace {

// Runs the same decaying-noise impulse and the same noise input through three routes: the
// convolver's block call, its one-sample call and zita-convolver. Each iteration handles one block
// in all three, so their times compare directly. The reporter picks the least CPU time of each
// benchmark out of the aggregate runs as they are printed. Once all benchmarks have finished, main
// joins those figures by impulse length and block size and prints the ratios.
constexpr float kRate = 48000.0f;

// Noise under an exponential envelope that falls to about 5 percent (e^-3) at the end. The fixed
// seed gives every benchmark the same impulse for a given length. The first and last samples are
// set outright, so neither end is near zero; length must be at least 1.
std::vector<float> makeImpulse(int length)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> h(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        h[i] = d(rng) * std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(length));
    h.front() = 0.9f;
    h.back() = 0.1f;
    return h;
}

std::vector<float> makeInput(int length)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> x(static_cast<std::size_t>(length));
    for (auto& v : x)
        v = d(rng);
    return x;
}

// A float convolver whose partition equals the block.
std::unique_ptr<II_fftconv<float, 0>> makeConvolver(int block, const std::vector<float>& h)
{
    // The transform is twice the block: 64 gives 2^7 = 128, and 256 gives 2^9 = 512. Any other
    // block would also get 9, so a new size in sizes() needs a case here.
    const int log2N = block == 64 ? 7 : 9;
    std::unique_ptr<II_fftconv<float, 0>> conv(II_fftconv<float, 0>::createReverb(log2N));
    FFT_CONVOLVER_SET none; // no file: setup sizes the buffers, the impulse comes next
    conv->setup(kRate, &none, "");
    int frames = static_cast<int>(h.size());
    // static_cast does not check the type, so the template arguments must match the class that
    // createReverb builds for this log2N.
    if (block == 64)
        static_cast<kwxcFFTConvolver<float, 0, 7, 128>*>(conv.get())->prepare(h.data(), frames, 1, kRate, kRate);
    else
        static_cast<kwxcFFTConvolver<float, 0, 9, 512>*>(conv.get())->prepare(h.data(), frames, 1, kRate, kRate);
    conv->setWetLin10(10.0f);
    conv->enabled = true;
    return conv;
}

void blockPath(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    auto conv = makeConvolver(block, makeImpulse(length));
    // The input is a whole number of blocks long, so pos wraps to 0 exactly at the end and the
    // copy never runs past it. With a block of 64 that is 4096 samples, or 64 iterations per
    // round.
    const auto input = makeInput(block * 64);
    std::vector<float> buf(static_cast<std::size_t>(block));
    // Finds the concrete class before timing starts. The block overload is called through it, and
    // the loop then needs only a null test.
    auto* impl512 = dynamic_cast<kwxcFFTConvolver<float, 0, 9, 512>*>(conv.get());
    auto* impl128 = dynamic_cast<kwxcFFTConvolver<float, 0, 7, 128>*>(conv.get());
    std::size_t pos = 0;
    for (auto _ : state) {
        // Refills buf on each pass, so the convolver gets new input and not what the previous call
        // left there.
        std::copy(input.begin() + pos, input.begin() + pos + block, buf.begin());
        if (impl512 != nullptr)
            impl512->processWet(buf.data(), block, 0, 1);
        else
            impl128->processWet(buf.data(), block, 0, 1);
        benchmark::DoNotOptimize(buf.data());
        pos = (pos + block) % input.size();
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void perSamplePath(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    auto conv = makeConvolver(block, makeImpulse(length));
    const auto input = makeInput(block * 64);
    std::size_t pos = 0;
    float sum = 0.0f;
    // One iteration is a full block of single-sample calls, which keeps its time comparable with
    // blockPath. The results are summed and the sum is used after the loop, so the calls cannot be
    // optimised away.
    for (auto _ : state) {
        for (int i = 0; i < block; ++i)
            sum += conv->processWet(input[pos + i], 0, 1);
        pos = (pos + block) % input.size();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * block);
}

void zita(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    auto h = makeImpulse(length);
    Convproc proc;
    proc.set_options(Convproc::OPT_VECTOR_MODE);
    // Equal quantum, minimum and maximum partition force one partition size. The order matters:
    // configure first, then load the impulse, then start.
    if (proc.configure(1, 1, static_cast<uint32_t>(length), block, block, block, 0.0f) != 0) {
        state.SkipWithError("zita configure failed");
        return;
    }
    proc.impdata_create(0, 0, 1, h.data(), 0, length);
    if (proc.start_process(0, SCHED_OTHER) != 0) {
        state.SkipWithError("zita start failed");
        return;
    }
    const auto input = makeInput(block * 64);
    std::size_t pos = 0;
    for (auto _ : state) {
        std::copy(input.begin() + pos, input.begin() + pos + block, proc.inpdata(0));
        // The true argument makes the call wait for work that runs on zita's threads, so no block
        // is skipped when they fall behind.
        proc.process(true);
        benchmark::DoNotOptimize(proc.outdata(0)[0]);
        pos = (pos + block) % input.size();
    }
    proc.stop_process();
    // stop_process only asks the threads to end; cleanup must wait until check_stop confirms that
    // they have.
    while (!proc.check_stop())
        sched_yield();
    proc.cleanup();
    state.SetItemsProcessed(state.iterations() * block);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int length : {1024, 16384, 96000})
        for (int block : {64, 256})
            b->Args({length, block});
    // zita's work may run on its own threads: count every thread's CPU time.
    // The least of five runs keeps other load on the machine out of the ratio.
    b->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK(blockPath)->Apply(sizes);
BENCHMARK(perSamplePath)->Apply(sizes);
BENCHMARK(zita)->Apply(sizes);

// Collects CPU time per iteration by name and prints the ratios afterwards.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Only the "min" aggregate defined in sizes() is kept. The key is built from function name
        // and arguments, such as "zita/16384/256", which leaves out the suffixes that the options
        // add to the full name.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" && !run.error_occurred)
                cpu[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpu;
};

} // namespace

int main(int argc, char** argv)
{
    // Setup without a file raises a message: keep it out of the way.
    kwxSetMessageSink([](const kwxMessageRecord&) {});
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCPU time ratio kwx / zita, least of five runs each (same impulse and block;\n"
                "target <= 0.8 at 16k and 96k, block 256)\n");
    for (int length : {1024, 16384, 96000}) {
        for (int block : {64, 256}) {
            const std::string args = "/" + std::to_string(length) + "/" + std::to_string(block);
            const auto z = reporter.cpu.find("zita" + args);
            const auto b = reporter.cpu.find("blockPath" + args);
            const auto s = reporter.cpu.find("perSamplePath" + args);
            // A benchmark that was filtered out on the command line or failed has no entry, so its
            // line is left out.
            if (z == reporter.cpu.end() || b == reporter.cpu.end() || s == reporter.cpu.end())
                continue;
            // Below 1 the convolver uses less CPU time than zita: 40 us against 50 us prints 0.80.
            std::printf("impulse %6d block %3d: block path %.2f, per-sample path %.2f\n", length, block,
                        b->second / z->second, s->second / z->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
