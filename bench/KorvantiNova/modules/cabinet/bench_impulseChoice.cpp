// Choosing a cabinet impulse: how long the engine lock is held while a one
// second impulse at 48 kHz is swapped in (measured as the longest wait of a
// thread that takes the lock as the audio thread does), and listing a library
// of 2000 files in nested folders, which every program load repeats.
#include "convolver.h"
#include "kvnImpulseLibrary.h"
#include "kwxDirectories.h"
#include "kwxWaveFile.h"

#include "II_miscModuleEngine.h"
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/thread.h>

namespace {

// A convolver module runs against a stub engine whose critical section is shared by the module and
// a probing thread. Each pass starts the probe, waits until it has held the lock once, switches
// the impulse by name, then joins the probe and reports its longest wait. The listing benchmark
// shares nothing with this but the folder helper; its file tree is built once under the temporary
// directory and left there for later runs.
class LockEngine : public II_miscModuleEngine
{
public:
    wxCriticalSection* getCriticalSectionGUI() override { return &lock; }
    void doSkipProcessing(bool, bool) override {}
    void dontSkipProcessing() override {}
    float getInternalSampleRate() override { return 48000.0f; }
    bool isRunningQualityMode() override { return false; }
    int getProcessingChannelCount() override { return 2; }
    int getMaximumBlockFrames() override { return 64; }
    II_miscNativeAccess* getNativeAccess() override { return nullptr; }
    bool automationToHost(int, float) override { return false; }
    bool automationToHost(int, bool) override { return false; }
    bool automationToHost(int, int) override { return false; }
    wxCriticalSection lock;
};

wxString benchDir(const char* name)
{
    const wxString dir = wxFileName::GetTempDir() + "/" + name;
    // With wxPATH_MKDIR_FULL a directory that already exists is no error, so repeated runs reuse
    // it.
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return dir;
}

void ImpulseChoiceLockHold(benchmark::State& state)
{
    g_sharedDirectory = benchDir("kvn_bench_impulse_choice");
    wxFileName::Mkdir(g_sharedDirectory + "/impulses", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Two one-second impulses that decay slowly, so that little is trimmed.
    for (int k = 0; k < 2; ++k) {
        std::vector<float> ir(48000);
        // At the last sample the envelope is still exp(-47999 / 12000), about 0.018. Adding k to
        // the decay constant makes the two files differ in content as well as in name.
        for (std::size_t i = 0; i < ir.size(); ++i)
            ir[i] = static_cast<float>(std::exp(-double(i) / (12000.0 + k)) * std::sin(0.05 * double(i)));
        kwxWriteFloatWaveFile(g_sharedDirectory + wxString::Format("/impulses/second%d.wav", k), ir.data(),
                              static_cast<int>(ir.size()), 1, 48000, 0);
    }
    // Declared before the module, so it is destroyed after it and the pointer given to the
    // allocator stays valid.
    LockEngine engine;
    std::unique_ptr<convolver<float, 0>> m(static_cast<convolver<float, 0>*>(convolver<float, 0>::allocator(&engine)));
    m->postCtor();
    m->prepare();
    int k = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<bool> started{false};
        // A plain double is enough: only the probe writes it while running, and it is read after
        // join().
        double longest = 0.0;
        std::thread audio([&] {
            while (!stop.load()) {
                const auto t0 = std::chrono::steady_clock::now();
                engine.lock.Enter();
                const auto t1 = std::chrono::steady_clock::now();
                engine.lock.Leave();
                // Set after the first Enter and Leave, so the switch below cannot begin before the
                // probe is taking the lock.
                started.store(true);
                longest = std::max(longest, std::chrono::duration<double>(t1 - t0).count());
            }
        });
        while (!started.load())
            std::this_thread::yield();
        // k alternates the names second0.wav and second1.wav, so no call asks for the file that
        // the call before it chose.
        m->paramToCore(KVN_CAB_NAME, wxString::Format("second%d.wav", k++ % 2));
        stop.store(true);
        audio.join();
        // Only the longest single wait counts as the pass's time; starting the thread and the rest
        // of the switch stay out of it.
        state.SetIterationTime(longest);
    }
    state.counters["taps"] = m->getFir() != nullptr ? m->getFir()->getLength() : 0;
    m->unprepare();
}
// The count is fixed because the library would otherwise size the run by the reported waits, which
// can be far shorter than a pass really takes.
BENCHMARK(ImpulseChoiceLockHold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void ListImpulseLibrary2000(benchmark::State& state)
{
    const wxString lib = benchDir("kvn_bench_impulse_listing") + "/impulses";
    // This is the last folder the loops create, so finding it skips the setup on later calls.
    if (!wxFileName::DirExists(lib + "/f9/g9")) {
        // 10 x 10 folders of 20 files, half of each kind.
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b) {
                const wxString dir = lib + wxString::Format("/f%d/g%d", a, b);
                wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
                // The files are empty and the same 20 names recur in each folder, such as "Cab
                // 03.wav" and "Cab 04.ewav", so only the path tells them apart.
                for (int c = 0; c < 20; ++c)
                    wxFile(dir + wxString::Format("/Cab %02d.%s", c, c % 2 ? "wav" : "ewav"), wxFile::write).Close();
            }
    }
    std::size_t n = 0;
    for (auto _ : state) {
        const std::vector<KvnImpulseEntry> list = kvnListImpulseLibrary(lib);
        n = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    // Count from the last pass; a listing that finds the whole tree shows 2000.
    state.counters["files"] = static_cast<double>(n);
}
BENCHMARK(ListImpulseLibrary2000)->Unit(benchmark::kMillisecond);

} // namespace
