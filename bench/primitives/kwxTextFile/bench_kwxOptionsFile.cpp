// A start's worth of option reads (the quality and log options, the option
// refresh, the cabinet and debug-button options of 16 modules: 24 reads)
// from a normal options file and from one of 64 MiB (sparse). Goal: the
// large file costs no more than the normal one, well under a millisecond
// for all the reads; it used to take seconds and a gigabyte of memory.
#include "kwxDirectories.h"
#include "kwxOptionsFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string prepareFolder(const char* name)
{
    const char* root = std::getenv("KORVANTI_SHARED_DIR");
    const std::string folder = std::string(root != nullptr ? root : "/tmp") + "/" + name;
    std::filesystem::create_directories(folder);
    g_resourceDirectory = wxString::FromUTF8(folder);
    return folder + "/options.ini";
}

// As at a start: the file was written a while ago.
void age(const std::string& path)
{
    const struct timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), old, 0);
}

void readAsAStartDoes(benchmark::State& state)
{
    static const char* const keys[] = {"qualitymode", "log", "log once", "enable automation", "vst_host_old_style",
                                       "unit_height"};
    for (auto _ : state) {
        int on = 0;
        for (const char* key : keys) {
            kwxTextFile* file = openOptionsFile(false);
            on += getPrefBool(file, key, false) ? 1 : 0;
            closeOptionsFile(file);
        }
        for (int module = 0; module < 16; ++module) {
            for (const char* key : {"auto select cabs", "debugbuttons"}) {
                kwxTextFile* file = openOptionsFile(false);
                on += getPrefBool(file, key, false) ? 1 : 0;
                closeOptionsFile(file);
            }
        }
        benchmark::DoNotOptimize(on);
    }
}

void BM_StartReadsNormalOptionsFile(benchmark::State& state)
{
    const std::string path = prepareFolder("bench-options-normal");
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << "[options]\nqualitymode = false\nlog = false\nlog once = false\nenable automation = 1\n"
             "vst_host_old_style = false\nunit_height = 0\nauto select cabs = true\ndebugbuttons = false\n";
    }
    age(path);
    readAsAStartDoes(state);
    std::filesystem::remove(path);
}
BENCHMARK(BM_StartReadsNormalOptionsFile)->Unit(benchmark::kMicrosecond);

void BM_StartReads64MiBOptionsFile(benchmark::State& state)
{
    const std::string path = prepareFolder("bench-options-64m");
    std::filesystem::remove(path);
    {
        std::ofstream f(path, std::ios::binary);
    }
    std::filesystem::resize_file(path, 64u << 20);
    age(path);
    readAsAStartDoes(state);
    std::filesystem::remove(path);
}
BENCHMARK(BM_StartReads64MiBOptionsFile)->Unit(benchmark::kMicrosecond);

} // namespace
