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
// Those run in one process, so only the very first of them pays for what a
// process does once (the library's load, the toolkit's and the FFT's set-up);
// hostsFirst* measure what a host sees: each iteration starts a fresh
// process, which loads the bundle and instantiates once, timed from dlopen to
// instantiate's return (wall time).
#include "kwxBenchUridMap.h"
#include "kwxBuildPath.h"

#include <benchmark/benchmark.h>

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <vector>

extern char** environ;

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

// In a process started by hostsFirst*: one dlopen and instantiate into the
// folder named by the variable, its wall time printed in ns, then the process
// ends before the benchmarks would run.
const bool kChildDone = [] {
    const char* folder = std::getenv("KWX_BENCH_LV2_FIRST_INTO");
    if (folder == nullptr)
        return false;
    setenv("KORVANTI_SHARED_DIR", folder, 1);
    kwxBenchUridMap urids;
    const auto start = std::chrono::steady_clock::now();
    const LV2_Descriptor* plugin = stereoPlugin();
    LV2_Handle instance =
        plugin != nullptr ? plugin->instantiate(plugin, 48000.0, bundleFolder().c_str(), urids.features) : nullptr;
    const auto took = std::chrono::steady_clock::now() - start;
    if (instance == nullptr)
        std::_Exit(1);
    std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
    std::fflush(stdout);
    plugin->cleanup(instance);
    std::_Exit(0);
}();

// Runs one child instantiate into folder; its time in seconds, or -1.
double instantiateInAFreshProcess(const std::string& folder)
{
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.push_back("KWX_BENCH_LV2_FIRST_INTO=" + folder);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::strtod(text.c_str(), nullptr) * 1e-9;
}

// A host's first instantiate in its process: into an empty folder (a new
// user's) or into one seeded before (every later session's).
void hostsFirst(benchmark::State& state, bool seededBefore)
{
    double slowest = 0;
    std::string folder;
    for (auto _ : state) {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
        folder = freshFolder();
        if (seededBefore && instantiateInAFreshProcess(folder) < 0) {
            state.SkipWithError("the seeding instantiate failed");
            break;
        }
        const double took = instantiateInAFreshProcess(folder);
        if (took < 0) {
            state.SkipWithError("the child's instantiate failed");
            break;
        }
        state.SetIterationTime(took);
        slowest = std::max(slowest, took);
    }
    std::error_code ec;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ec);
    state.counters["slowest_ms"] = benchmark::Counter(slowest * 1e3);
}
void hostsFirstInstantiateInAnEmptyFolder(benchmark::State& state) { hostsFirst(state, false); }
void hostsFirstInstantiateInASeededFolder(benchmark::State& state) { hostsFirst(state, true); }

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
BENCHMARK(hostsFirstInstantiateInAnEmptyFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(hostsFirstInstantiateInASeededFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
