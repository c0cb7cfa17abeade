// A new user's first LV2 instantiate: the host loads the shipped bundle and
// instantiates the plug-in with an empty shared folder, which the plug-in
// seeds from the bundle's data (about 300 files) before it creates its
// engine. One iteration is one instantiate and cleanup on a fresh empty
// folder; the folder's creation and removal are not timed. Goal: under
// 200 ms. For scale, the same on a folder seeded before. And the same while
// 400 MB another program wrote to the same file system still wait in the page
// cache (written anew, untimed, before each iteration): the seeding writes
// back only its own files, so the goal there is 150 ms, also while the
// kernel is writing that data back. slowest_ms is the slowest instantiate.
#include "kwxBenchUridMap.h"
#include "kwxBuildPath.h"

#include <benchmark/benchmark.h>

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The build's bundle folder, with the trailing slash hosts pass.
const std::string& bundleFolder()
{
    static const std::string path = std::string(KWX_BENCH_LV2_BUNDLE) + "/";
    return path;
}

const LV2_Descriptor* stereoPlugin()
{
    static const LV2_Descriptor* descriptor = [] {
        // The shipped bundle, as a host finds it: its own data seeds the folder.
        unsetenv("KORVANTI_DATA_DIR");
        void* library = ::dlopen((bundleFolder() + "korvanti.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return static_cast<const LV2_Descriptor*>(nullptr);
        auto entry = reinterpret_cast<LV2_Descriptor_Function>(::dlsym(library, "lv2_descriptor"));
        return entry != nullptr ? entry(0) : nullptr;
    }();
    return descriptor;
}

std::string freshFolder()
{
    std::string shared = (std::filesystem::temp_directory_path() / "korvanti-bench-XXXXXX").string();
    return ::mkdtemp(shared.data()) != nullptr ? shared : std::string();
}

// Another program's file of the given size, written without any sync: its
// data waits in the page cache for the kernel's write-back. With flushing,
// that write-back has started (as once the cache holds more than the
// kernel's background share) and runs while the plug-in seeds.
bool writeUnsynced(const std::string& path, std::size_t bytes, bool flushing)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::vector<char> block(std::size_t{1} << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7 + 1);
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes; done += block.size())
        ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    if (ok && flushing)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
    return ok;
}

constexpr std::size_t kOthersUnsyncedBytes = std::size_t{400} << 20;

void instantiate(benchmark::State& state, bool seededBefore, std::size_t othersUnsynced = 0, bool flushing = false)
{
    const LV2_Descriptor* plugin = stereoPlugin();
    if (plugin == nullptr) {
        state.SkipWithError("the LV2 bundle could not be loaded");
        return;
    }
    kwxBenchUridMap urids;
    std::string folder;
    double slowest = 0; // seconds: the goal holds for every instantiate, not the mean
    if (seededBefore) {
        folder = freshFolder();
        setenv("KORVANTI_SHARED_DIR", folder.c_str(), 1);
        plugin->cleanup(plugin->instantiate(plugin, 48000.0, bundleFolder().c_str(), urids.features));
    }
    for (auto _ : state) {
        if (!seededBefore) {
            state.PauseTiming();
            std::error_code ec;
            if (!folder.empty())
                std::filesystem::remove_all(folder, ec);
            folder = freshFolder();
            setenv("KORVANTI_SHARED_DIR", folder.c_str(), 1);
            if (othersUnsynced > 0 && !writeUnsynced(folder + "-other.bin", othersUnsynced, flushing)) {
                state.SkipWithError("the other program's file could not be written");
                break;
            }
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        LV2_Handle instance = plugin->instantiate(plugin, 48000.0, bundleFolder().c_str(), urids.features);
        if (instance == nullptr) {
            state.SkipWithError("instantiate failed");
            break;
        }
        plugin->cleanup(instance);
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (othersUnsynced > 0) {
            state.PauseTiming();
            ::unlink((folder + "-other.bin").c_str());
            state.ResumeTiming();
        }
    }
    std::error_code ec;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ec);
    state.counters["slowest_ms"] = benchmark::Counter(slowest * 1e3);
}

void firstInstantiateInAnEmptyFolder(benchmark::State& state) { instantiate(state, false); }
void instantiateInASeededFolder(benchmark::State& state) { instantiate(state, true); }
void firstInstantiateWithOthersUnsyncedData(benchmark::State& state)
{
    instantiate(state, false, kOthersUnsyncedBytes);
}

void firstInstantiateWhileOthersDataIsWrittenBack(benchmark::State& state)
{
    instantiate(state, false, kOthersUnsyncedBytes, true);
}

BENCHMARK(firstInstantiateInAnEmptyFolder)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(instantiateInASeededFolder)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(firstInstantiateWithOthersUnsyncedData)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(firstInstantiateWhileOthersDataIsWrittenBack)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
