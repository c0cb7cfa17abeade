// The engine's own cost per frame: block path, resampling (quality engine),
// meters and limiter, with 0, 1, 8 or 16 modules that pass samples through.
#include "MODULE_CORE_CATEGORIES.h"
#include "kwxcGenericNative.h"
#include "kwxcModuleCore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>
#include <wx/gdicmn.h>

namespace {

// Leaves the buffers it is given untouched, so samples pass through in place and the time measured
// belongs to the engine around it.
template <typename T, int Q>
class PassThrough : public kwxcModuleCore<T, Q>
{
public:
    explicit PassThrough(II_miscModuleEngine* engine) : kwxcModuleCore<T, Q>(engine) {}
    const char* getName() override { return "pass"; }
    int getCategory() override { return 6; }
    kwxModulePanel* OnGetGUI(kwxGenericGUI*, wxPoint&) override { return nullptr; }
    bool OnSetPreset(char*, int) override { return true; }
    int OnGetPresetSize() override { return 4; }
    // The array length must match the 4 bytes reported by OnGetPresetSize. It comes from new[], so
    // it has to be released with delete[].
    char* OnGetPreset() override { return new char[4]{}; }
    void processSamples(kwxSafeStorage<T>*, int, int) override {}

    static kwxcModuleCore<T, Q>* allocator(II_miscModuleEngine* engine) { return new PassThrough(engine); }
};

template <typename T, int Q>
class BenchEngine : public kwxcGenericNative<T, Q>
{
public:
    // postCtor runs in this constructor's body because virtual calls reach the overrides below
    // only once the base constructor has finished.
    BenchEngine() : kwxcGenericNative<T, Q>(nullptr) { this->postCtor(-1, -1); }
    // The modules go while this class's overrides are still in force; after this body, virtual
    // calls resolve to the base class.
    ~BenchEngine() override { this->deleteCurrentModules(this->automationMap, this->moduleChain); }
    wxSize getGUISize() override { return wxSize(750, 128); }
    wxString getAboutCopyrights() override { return wxString(); }
    wxString getAboutCredits() override { return wxString(); }
    wxString getHelpFile() override { return wxString(); }
    void OnOpenAbout(wxWindow*) override {}
    wxString OnGetProgramFileSuffix() override { return wxString(); }
    kwxGenericGUI* OnCreateGUI(wxWindow*) override { return nullptr; }
    void OnDestroyGUI() override {}
    void OnRefreshGUI() override {}
    const char* getEditionFileformatTag() override { return "BNCH"; }
    bool isAcceptableEditionFileformatTag(const char*) override { return false; }
    void LoadModuleCoreCategories() override {}
    void LoadModuleCoreList() override
    {
        // Both allocators are registered whatever T is. This is the one type added here, and
        // engineOverhead inserts it by index 0.
        kwxAppendModuleType(this->moduleStock, "pass", 6, &PassThrough<float, 0>::allocator,
                            &PassThrough<double, 1>::allocator);
    }
};

// Arguments: block frames, modules, channels.
template <typename T, int Q>
void engineOverhead(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    const int modules = static_cast<int>(state.range(1));
    const int channels = static_cast<int>(state.range(2));
    auto engine = std::make_unique<BenchEngine<T, Q>>();
    for (int i = 0; i < modules; ++i)
        engine->insertModuleLast(0);
    // Block size and sample rate are set before prepareProcessing, so that preparation works with
    // the values of this run.
    engine->setMaximumBlockSize(block);
    engine->setExternalSampleRate(48000.0f);
    engine->prepareProcessing();
    engine->enableLimiter(true);
    std::vector<float> in0(static_cast<std::size_t>(block)), in1(static_cast<std::size_t>(block));
    // The same block is replayed on every call, so the phase jumps at block borders. Peaks stay at
    // 0.5 or below.
    for (int i = 0; i < block; ++i) {
        in0[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(std::sin(0.05 * i));
        in1[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(std::cos(0.05 * i));
    }
    std::vector<float> out0(in0.size()), out1(in1.size());
    // With one channel the second pointers are null, although both vectors are still allocated.
    float* ins[2] = {in0.data(), channels == 2 ? in1.data() : nullptr};
    float* outs[2] = {out0.data(), channels == 2 ? out1.data() : nullptr};
    // Past the start ramps and the modules' own fade-in.
    for (int done = 0; done < 96000; done += block)
        engine->processReplacing32bit(ins, outs, block);
    // At least 96000 frames, two seconds at 48 kHz, have run by now; with 4096-frame blocks it is
    // 24 calls, or 98304 frames.
    for (auto _ : state) {
        engine->processReplacing32bit(ins, outs, block);
        benchmark::DoNotOptimize(out0.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
    // kIsRate divides by the elapsed seconds and kInvert turns the result over, which leaves
    // nanoseconds per frame. For example, 64000 frames in 0.0064 s give 0.000064 / 0.0064 = 0.01,
    // inverted to 100 ns.
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * block * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void engineArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"block", "modules", "channels"});
    for (int channels : {1, 2})
        for (int modules : {0, 1, 8, 16})
            for (int block : {32, 64, 256, 1024, 4096})
                b->Args({block, modules, channels});
}

} // namespace

BENCHMARK(engineOverhead<float, 0>)->Apply(engineArgs);
BENCHMARK(engineOverhead<double, 1>)->Apply(engineArgs);
