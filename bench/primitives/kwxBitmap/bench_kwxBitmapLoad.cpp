// Refusing skin images whose header claims too large a raster. The file is a
// valid PNG of 7 kB holding a 56 x 917,512 strip (51 M pixels once inflated).
// One iteration is one load. Goal: each refusal under 50 ms (it reads the
// header only); a control naming a path that failed before costs a lookup.
//
// Refusing PNGs whose IDAT length claims far more than the file holds (a few
// hundred bytes to 6 kB claiming 256 MB to 2 GB), a 2 GiB sparse file, and a
// 2 kB JPEG whose frame header claims 4096 x 1024 pixels. Goal: each refusal
// under 50 ms, whatever the length or size claims.
#include "kwxBitmap.h"
#include "kwxPngFixtures.h"

#include <benchmark/benchmark.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A file in the temporary folder, removed at exit.
std::string benchFile(const std::string& name, const std::vector<unsigned char>& bytes)
{
    const std::string p =
        (std::filesystem::temp_directory_path() / ("kwx-bench-" + std::to_string(::getpid()) + "-" + name)).string();
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    static std::vector<std::string> made;
    if (made.empty())
        std::atexit([] {
            for (const std::string& m : made)
                std::remove(m.c_str());
        });
    made.push_back(p);
    return p;
}

const std::string& stripFile()
{
    static const std::string path = benchFile("strip.png", kwxpng::blankStrip(56, 917512));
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

// Arguments: width, height, claimed IDAT length, file bytes.
void refuseLyingIdat(benchmark::State& state)
{
    const auto width = static_cast<std::uint32_t>(state.range(0)), height = static_cast<std::uint32_t>(state.range(1));
    const auto claimed = static_cast<std::uint32_t>(state.range(2));
    const auto bytes = static_cast<std::size_t>(state.range(3));
    const wxString path = wxString::FromUTF8(
        benchFile("lying-" + std::to_string(claimed) + ".png", kwxpng::lyingIdat(width, height, claimed, bytes)));
    for (auto _ : state) {
        kwxBitmap b(path, wxBITMAP_TYPE_ANY);
        if (b.Ok())
            state.SkipWithError("the file was accepted");
    }
}
BENCHMARK(refuseLyingIdat)
    ->Args({56, 3584, 2091917312, 5707})
    ->Args({40, 50, 536873395, 546})
    ->Args({64, 64, 268435644, 724})
    ->Unit(benchmark::kMillisecond);

void refuseSparse2GiB(benchmark::State& state)
{
    const std::string p = benchFile("sparse.png", {});
    if (::truncate(p.c_str(), 2LL << 30) != 0)
        state.SkipWithError("no sparse file");
    const wxString path = wxString::FromUTF8(p);
    for (auto _ : state) {
        kwxBitmap b(path, wxBITMAP_TYPE_ANY);
        if (b.Ok())
            state.SkipWithError("the file was accepted");
    }
}
BENCHMARK(refuseSparse2GiB)->Unit(benchmark::kMillisecond);

// A real 64 x 48 JPEG whose frame header is made to claim 4096 x 1024.
std::vector<unsigned char> jpegClaimingMore()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
    wxImage image(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 5), 128);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    for (std::size_t i = 2; i + 9 < bytes.size();) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            const unsigned char claim[4] = {0x04, 0x00, 0x10, 0x00}; // height 1024, width 4096
            std::copy(claim, claim + 4, bytes.begin() + static_cast<long>(i + 5));
            break;
        }
        i += 2 + ((std::size_t(bytes[i + 2]) << 8) | bytes[i + 3]);
    }
    return bytes;
}

void refuseJpegClaimingMore(benchmark::State& state)
{
    const wxString path = wxString::FromUTF8(benchFile("claiming.jpg", jpegClaimingMore()));
    for (auto _ : state) {
        kwxBitmap b(path, wxBITMAP_TYPE_ANY);
        if (b.Ok())
            state.SkipWithError("the file was accepted");
    }
}
BENCHMARK(refuseJpegClaimingMore)->Unit(benchmark::kMillisecond);

} // namespace
