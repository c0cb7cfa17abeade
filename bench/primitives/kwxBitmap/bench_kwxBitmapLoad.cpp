// Refusing skin images whose header claims too large a raster. The file is a
// valid PNG of 7 kB holding a 56 x 917,512 strip (51 M pixels once inflated).
// One iteration is one load. Goal: each refusal under 50 ms (it reads the
// header only); a control naming a path that failed before costs a lookup.
//
// Refusing PNGs whose IDAT length claims far more than the file holds (a few
// hundred bytes to 6 kB claiming 256 MB to 2 GB), a 2 GiB sparse file, and a
// 2 kB JPEG whose frame header claims 4096 x 1024 pixels. Goal: each refusal
// under 50 ms, whatever the length or size claims.
//
// Files inside every size bound that cost a decoder seconds and gigabytes:
// the 6,884-byte GIF whose code size overruns the toolkit's GIF decoder
// (goal: refused under 1 ms), a progressive JPEG of 1,736 x 9,664 with 1,200
// identical AC scans and its 196 KB variant, a GIF of forty 8192^2 frames, a
// GIF of one 65,535^2 frame on a 1 x 1 screen, a 16 x 16 PNG with 999 zTXt
// chunks inflating past 8 MB each (goal: each refused, the PNG read, under
// 100 ms and 64 MB; the counter peak_MB is the rise of the resident peak).
//
// Tiny files of large rasters, over and at the bounds of what a skin uses:
// a 40,000 x 4 RGBA PNG, a 65,535 x 1,024 one-bit palette PNG, an 8,192^2
// one-bit grey interlaced PNG, a 131 KB arithmetic-coded JPEG of 8,192^2
// (64 bytes of scan data, the rest comments), and the largest rasters the
// reader takes: 8,192 x 128 one-bit palette, 1,024^2 one-bit grey
// interlaced, 1,024^2 RGBA, 1,024^2 flat grey JPEG. Goal: each
// read or refused under 100 ms and 64 MB.
#include "kwxBitmap.h"
#include "kwxBombFixtures.h"
#include "kwxPngFixtures.h"

#include <benchmark/benchmark.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

void refuseGifOfOversizedCodes(benchmark::State& state)
{
    const wxString path = wxString::FromUTF8(benchFile("codes.png", kwxbomb::gifOversizedCodes()));
    for (auto _ : state) {
        kwxBitmap b(path, wxBITMAP_TYPE_ANY);
        if (b.Ok())
            state.SkipWithError("the GIF was accepted");
    }
}
BENCHMARK(refuseGifOfOversizedCodes)->Unit(benchmark::kMicrosecond);

long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// Argument: the bomb (0 scans.jpg, 1 scans-196k.jpg, 2 frames.gif,
// 3 one-frame.gif, 4 texts.png, which is read).
void loadBomb(benchmark::State& state)
{
    static const char* names[] = {"scans.jpg", "scans-196k.jpg", "frames.gif", "one-frame.gif", "texts.png"};
    const auto which = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> bytes;
    switch (which) {
    case 0: bytes = kwxbomb::jpegScanBomb(); break;
    case 1: bytes = kwxbomb::jpegScanBombLarge(); break;
    case 2: bytes = kwxbomb::gifFrames(8192, 8192, 8192, 8192, 40); break;
    case 3: bytes = kwxbomb::gifFrames(1, 1, 65535, 65535, 1); break;
    default: bytes = kwxbomb::pngTextBomb(); break;
    }
    state.SetLabel(std::string(names[which]) + ", " + std::to_string(bytes.size()) + " bytes");
    const wxString path = wxString::FromUTF8(benchFile(names[which], bytes));
    bytes.clear();
    bytes.shrink_to_fit();
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS:");
    for (auto _ : state) {
        kwxBitmap b(path, wxBITMAP_TYPE_ANY);
        if (b.Ok() != (which == 4))
            state.SkipWithError(which == 4 ? "the PNG was refused" : "the bomb was accepted");
    }
    state.counters["peak_MB"] = static_cast<double>(statusKb("VmHWM:") - before) / 1024.0;
}
BENCHMARK(loadBomb)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Argument: the file (0 to 3 refused, 4 to 7 read).
void loadLargeRaster(benchmark::State& state)
{
    static const char* names[] = {"wide-rgba.png",       "palette-strip.png",   "grey-8192-interlaced.png",
                                  "arithmetic.jpg",      "palette-at-bound.png", "grey-at-bound-interlaced.png",
                                  "rgba-at-bound.png",   "flat-at-bound.jpg"};
    const auto which = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> bytes;
    switch (which) {
    case 0: bytes = kwxpng::zeros(40000, 4, 8, 6); break;
    case 1: bytes = kwxpng::zeros(65535, 1024, 1, 3); break;
    case 2: bytes = kwxpng::zeros(8192, 8192, 1, 0, true); break;
    case 3: bytes = kwxbomb::arithmeticJpegBomb(); break;
    case 4: bytes = kwxpng::zeros(8192, 128, 1, 3); break;
    case 5: bytes = kwxpng::zeros(1024, 1024, 1, 0, true); break;
    case 6: bytes = kwxpng::zeros(1024, 1024, 8, 6); break;
    default: bytes = kwxbomb::progressiveJpeg(1024, 1024, 1, false); break;
    }
    state.SetLabel(std::string(names[which]) + ", " + std::to_string(bytes.size()) + " bytes");
    const wxString path = wxString::FromUTF8(benchFile(names[which], bytes));
    bytes.clear();
    bytes.shrink_to_fit();
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS:");
    for (auto _ : state) {
        kwxBitmap b(path, wxBITMAP_TYPE_ANY);
        if (b.Ok() != (which >= 4))
            state.SkipWithError(which >= 4 ? "the image was refused" : "the image was accepted");
    }
    state.counters["peak_MB"] = static_cast<double>(statusKb("VmHWM:") - before) / 1024.0;
}
BENCHMARK(loadLargeRaster)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

} // namespace
