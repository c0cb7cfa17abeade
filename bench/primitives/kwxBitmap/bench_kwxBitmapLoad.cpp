// Refusing skin images whose header claims too large a raster. The file is a
// valid PNG of 7 kB holding a 56 x 917,512 strip (51 M pixels once inflated).
// One iteration is one load. Goal: each refusal under 50 ms (it reads the
// header only); a control naming a path that failed before costs a lookup.
#include "kwxBitmap.h"
#include "kwxPngFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const std::string& stripFile()
{
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("kwx-bench-strip-" + std::to_string(::getpid()) + ".png"))
                .string();
        const std::vector<unsigned char> bytes = kwxpng::blankStrip(56, 917512);
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        std::atexit([] { std::remove(stripFile().c_str()); });
        return p;
    }();
    return path;
}

void refuseTallStrip(benchmark::State& state)
{
    const wxString path = wxString::FromUTF8(stripFile());
    for (auto _ : state) {
        kwxBitmap b(path, wxBITMAP_TYPE_ANY);
        if (b.Ok())
            state.SkipWithError("the strip was accepted");
    }
}
BENCHMARK(refuseTallStrip)->Unit(benchmark::kMillisecond);

void sharedLoadOfARefusedStrip(benchmark::State& state)
{
    const wxString path = wxString::FromUTF8(stripFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(kwxLoadBitmap(path));
}
BENCHMARK(sharedLoadOfARefusedStrip)->Unit(benchmark::kMicrosecond);

} // namespace
