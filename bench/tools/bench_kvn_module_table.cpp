// The cost table: every module type alone and the factory lead program, through
// the whole product engine at 48 kHz, in both engines, blocks of 64 and 256
// frames, mono and stereo. After the runs it prints one table of ns of CPU per
// host frame (the median when --benchmark_repetitions is given), so that a
// change is measured the same way each time:
//
//     build/bench/tools/bench_kvn_module_table --benchmark_repetitions=7
//
// --benchmark_filter narrows the cells as usual (e.g. 'quality:0/row:(0|3)/').
// --module_stereo makes a module row's module process both channels in the
// stereo cells (its mono/stereo button pressed); by default it runs as the
// engine sets it up, which is mono for most modules.
#include "II_miscCoreAccess.h"
#include "II_miscNativeAccess.h"
#include "kvnPluckSynth.h"
#include "kvnRig.h"
#include "kwxBuildPath.h"
#include "kwxEngineFactory.h"
#include "kwxEngineOptions.h"
#include "kwxFormatWrapperLive.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 48000;

void useScratchSharedDirectory()
{
    static const bool done = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "korvanti-table-XXXXXX").string();
        if (mkdtemp(dir.data()) != nullptr) {
            setenv("KORVANTI_SHARED_DIR", dir.c_str(), 1);
            static std::string keep = dir;
            std::atexit([] {
                std::error_code ec;
                std::filesystem::remove_all(keep, ec);
            });
        }
        setenv("KORVANTI_DATA_DIR", KVN_BENCH_DATA_DIR, 1);
        return true;
    }();
    (void)done;
}

bool g_quality = false;
bool g_moduleStereo = false;
bool qualityReader(const char* key, bool defaultValue)
{
    return std::strcmp(key, "qualitymode") == 0 ? g_quality : defaultValue;
}

// Row 0 is the lead program; rows 1.. are the module types in stock order.
const char* const kTypes[] = {"fx_gr8",  "reverb_2", "amp_tarvexGlowcrest", "amp_tarvexZephron", "pre_tarvexGlowcrest",
                              "power_tarvexGlowcrest", "power_01", "convolver", "ped_overdrive", "compressor_simple",
                              "chorus", "wah", "fx_03", "delay2", "utl_tuner", "utl_levels"};
constexpr int kRows = 1 + static_cast<int>(sizeof kTypes / sizeof kTypes[0]);

const char* rowName(int row)
{
    return row == 0 ? "lead program" : kTypes[row - 1];
}

void BM_Cell(benchmark::State& state)
{
    const bool quality = state.range(0) != 0;
    const int row = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    const int channels = static_cast<int>(state.range(3));
    useScratchSharedDirectory();
    g_quality = quality;
    kwxFormatWrapperLive wrapper;
    kwxSetEngineOptionReader(&qualityReader);
    createOurNativePlug(&wrapper);
    kwxSetEngineOptionReader(nullptr);
    if (wrapper.getCurrentEngine() == nullptr) {
        state.SkipWithError("no engine");
        return;
    }
    wrapper.setChannels(channels);
    wrapper.setExternalSampleRate(static_cast<float>(kRate));
    wrapper.prepareProcessing();
    if (row == 0) {
        buildLeadRig(*wrapper.getCurrentEngine());
    } else {
        kvnClearChain(*wrapper.getCurrentEngine());
        II_miscCoreAccess* module = kvnAppendModule(*wrapper.getCurrentEngine(), kTypes[row - 1]);
        if (module == nullptr) {
            state.SkipWithError("module type not available");
            destroyOurNativePlug(&wrapper);
            return;
        }
        if (g_moduleStereo && channels == 2)
            module->setCurrentProcessingChannels(2);
    }

    // Two different takes, so that the stereo channels are not copies.
    const std::vector<float> left = kvnRenderPlucks(kvnTestPhrase(), kRate, 10.0, 0.5);
    std::vector<float> right(left.size());
    for (std::size_t i = 0; i < right.size(); ++i)
        right[i] = 0.8f * left[(i + 1500) % left.size()];
    std::vector<float> outL(static_cast<std::size_t>(block)), outR(static_cast<std::size_t>(block));
    std::size_t at = 0;
    auto step = [&] {
        if (at + static_cast<std::size_t>(block) > left.size())
            at = 0;
        float* ins[2] = {const_cast<float*>(left.data()) + at, const_cast<float*>(right.data()) + at};
        float* outs[2] = {outL.data(), outR.data()};
        wrapper.processReplacing32bit(ins, outs, block);
        at += static_cast<std::size_t>(block);
    };
    // Past the start-up fades before measuring.
    for (int i = 0; i < kRate / block; ++i)
        step();
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(block),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    wrapper.unprepareProcessing();
    destroyOurNativePlug(&wrapper);
}

// Collects ns per frame by cell while the console shows the runs.
class TableReporter : public benchmark::ConsoleReporter
{
public:
    using Cell = std::tuple<int, int, int, int>; // quality, row, block, channels

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (run.error_occurred || (aggregate && run.aggregate_name != "median"))
                continue;
            int q = 0, row = 0, block = 0, channels = 0;
            if (std::sscanf(run.run_name.args.c_str(), "quality:%d/row:%d/block:%d/channels:%d", &q, &row, &block,
                            &channels) != 4)
                continue;
            const auto it = run.counters.find("per_frame");
            if (it == run.counters.end())
                continue;
            const Cell cell{q, row, block, channels};
            // A median replaces the single runs it summarises.
            if (aggregate || medians.count(cell) == 0)
                values[cell] = it->second.value * 1e9;
            if (aggregate)
                medians[cell] = true;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nns of CPU per host frame at 48 kHz (the quality engine runs four times the frames)\n");
        std::printf("%-24s", "");
        for (const char* engine : {"real time", "quality"})
            std::printf(" | %-37s", engine);
        std::printf("\n%-24s", "module");
        for (int q = 0; q < 2; ++q)
            std::printf(" | %8s %8s %8s %8s", "64 mono", "64 st", "256 mono", "256 st");
        std::printf("\n");
        for (int row = 0; row < kRows; ++row) {
            bool any = false;
            for (const auto& [cell, value] : values)
                any = any || std::get<1>(cell) == row;
            if (!any)
                continue;
            std::printf("%-24s", rowName(row));
            for (int q = 0; q < 2; ++q) {
                std::printf(" |");
                for (int block : {64, 256})
                    for (int channels : {1, 2}) {
                        const auto it = values.find(Cell{q, row, block, channels});
                        if (it == values.end())
                            std::printf(" %8s", "-");
                        else
                            std::printf(" %8.1f", it->second);
                    }
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    std::map<Cell, double> values;
    std::map<Cell, bool> medians;
};

} // namespace

BENCHMARK(BM_Cell)
    ->ArgNames({"quality", "row", "block", "channels"})
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, kRows - 1, 1), {64, 256}, {1, 2}})
    ->MinTime(0.1);

int main(int argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--module_stereo") == 0)
            g_moduleStereo = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
