// imagefuzz: loads mutated copies of skin images (PNG, JPEG, ".qgf") the way
// the skin does, and reports the slowest inputs and any that loaded oddly.
//
//     imagefuzz [--seconds N] [--iterations N] [--seed N] [--limit-ms N]
//               [--limit-mb N] [--keep DIR] [--no-builtin] [IMAGE-OR-FOLDER...]
//
// Besides the images named, it seeds from images it makes itself: one of
// every kind the reader takes (PNG with alpha, grey PNG with transparency,
// interlaced PNG, palette PNG, baseline and progressive JPEG, ".qgf") and
// crafted ones (the GIF whose code size overruns the toolkit's decoder, a GIF
// of large frames, a progressive JPEG repeating one scan, a PNG of inflating
// text chunks, tiny PNGs of large rasters over and at the reader's bounds in
// RGBA, one-bit grey and one-bit palette, interlaced or not, arithmetic-coded
// JPEGs, real and one of a large raster padded with comments); --no-builtin
// leaves them out.
//
// Seeded and bounded: the same seed and inputs give the same mutants; the run
// ends after N seconds or N loads, whichever comes first. Each mutant is
// written next to the others in a temporary folder under its image's
// extension (".qgf" takes its own route) and loaded once through the raster
// bitmap's file constructor. The three slowest images as they are and the
// ten slowest mutants are listed (the mutants with their mutations and, with
// --keep, written to DIR). After a crash the mutant that caused it
// is left in the temporary folder named at the start.
// Times are the loading thread's processor time (a loaded machine stretches
// elapsed time, which is reported too); the memory of a load is the rise of
// the resident peak over it (reset before each load). Exit status 1 when a
// mutant's load took more than --limit-ms (default 100) of processor time or
// more than --limit-mb (default 64) of memory.
#include "kwxBitmap.h"
#include "kwxBombFixtures.h"
#include "kvnQgfWriter.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

struct Seed
{
    std::string name;
    std::string extension; // ".png", ".jpg", ".qgf"
    Bytes bytes;
};

struct Result
{
    double ms;   // processor time of the loading thread
    double wall; // elapsed time
    long peakKb; // rise of the resident peak
    std::string seed;
    std::string mutations;
    Bytes bytes;
    std::string extension;
    bool loaded;
};

Bytes readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const Bytes& b)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void addSeed(const fs::path& p, std::vector<Seed>& seeds)
{
    std::string ext = lower(p.extension().string());
    if (ext == ".jpeg")
        ext = ".jpg";
    if (ext != ".png" && ext != ".jpg" && ext != ".qgf")
        return;
    Bytes b = readFile(p);
    // Seeds stay small so that a run covers many mutants.
    if (b.empty() || b.size() > (4u << 20))
        return;
    seeds.push_back({p.filename().string(), ext, std::move(b)});
}

Bytes encoded(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    if (!image.SaveFile(out, type))
        return {};
    Bytes b(out.GetSize());
    out.CopyTo(b.data(), b.size());
    return b;
}

// Seeds of every kind the reader takes, made here, and the crafted kinds that
// once crashed or stalled a decoder, kept small so that a run covers many
// mutants (the scan bomb over a smaller raster than the reported one).
void addBuiltinSeeds(std::vector<Seed>& seeds)
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
    wxImage picture(48, 32, false);
    picture.SetAlpha();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            picture.SetRGB(x, y, static_cast<unsigned char>(x * 5), static_cast<unsigned char>(y * 8),
                           static_cast<unsigned char>(255 - x * 3));
            picture.SetAlpha(x, y, static_cast<unsigned char>((x + y) * 3));
        }
    auto add = [&](const char* name, const char* extension, Bytes b) {
        if (!b.empty())
            seeds.push_back({name, extension, std::move(b)});
    };
    add("builtin-alpha.png", ".png", encoded(picture, wxBITMAP_TYPE_PNG));
    {
        // 8-bit grey, value 0 transparent through tRNS.
        Bytes grey = kwxpng::header(24, 8, 8, 0);
        kwxpng::chunk(grey, "tRNS", {0, 0});
        Bytes raw;
        for (int y = 0; y < 8; ++y) {
            raw.push_back(0);
            for (int x = 0; x < 24; ++x)
                raw.push_back(static_cast<unsigned char>(x * y));
        }
        uLongf n = compressBound(static_cast<uLong>(raw.size()));
        Bytes packed(n);
        compress2(packed.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9);
        packed.resize(n);
        kwxpng::chunk(grey, "IDAT", packed);
        kwxpng::chunk(grey, "IEND", {});
        add("builtin-grey-trns.png", ".png", grey);
    }
    add("builtin-interlaced.png", ".png", kwxpng::inflatingTo(40, 50, true, 8095));
    wxImage opaque = picture.Copy();
    opaque.ClearAlpha();
    opaque.SetOption(wxIMAGE_OPTION_QUALITY, 85);
    add("builtin-baseline.jpg", ".jpg", encoded(opaque, wxBITMAP_TYPE_JPEG));
    add("builtin-progressive.jpg", ".jpg", kwxbomb::progressiveJpeg(64, 48, 3, true));
    add("builtin-progressive-grey.jpg", ".jpg", kwxbomb::progressiveJpeg(40, 24, 1, true));
    Bytes qgf;
    if (kvnQgfEncode(picture, qgf))
        add("builtin.qgf", ".qgf", qgf);
    add("builtin-gif-codes.png", ".png", kwxbomb::gifOversizedCodes());
    add("builtin-gif-frames.gif", ".gif", kwxbomb::gifFrames(8192, 8192, 4096, 4096, 3));
    add("builtin-scan-bomb.jpg", ".jpg", kwxbomb::repeatedAcScans(kwxbomb::progressiveJpeg(256, 1024, 1, false), 300));
    add("builtin-text-bomb.png", ".png", kwxbomb::pngTextBomb(20, (8u << 20) + 1));
    // Tiny files of large rasters: over the bounds (refused unread) and at
    // them (the most a file the reader takes can cost).
    add("builtin-wide-rgba.png", ".png", kwxpng::zeros(40000, 4, 8, 6));
    add("builtin-palette1-strip.png", ".png", kwxpng::zeros(65535, 1024, 1, 3));
    add("builtin-grey1-interlaced-8192.png", ".png", kwxpng::zeros(8192, 8192, 1, 0, true));
    add("builtin-palette1-at-bound.png", ".png", kwxpng::zeros(8192, 128, 1, 3));
    add("builtin-grey1-interlaced-at-bound.png", ".png", kwxpng::zeros(1024, 1024, 1, 0, true));
    add("builtin-rgba-at-bound.png", ".png", kwxpng::zeros(1024, 1024, 8, 6));
    add("builtin-rgba16-at-bound.png", ".png", kwxpng::zeros(1024, 512, 16, 6));
    add("builtin-palette8.png", ".png", kwxpng::zeros(300, 200, 8, 3));
    add("builtin-palette1-interlaced.png", ".png", kwxpng::zeros(333, 77, 1, 3, true));
    add("builtin-arithmetic.jpg", ".jpg", kwxbomb::arithmeticJpeg(64, 48, 3));
    add("builtin-arithmetic-grey.jpg", ".jpg", kwxbomb::arithmeticJpeg(40, 24, 1));
    add("builtin-arithmetic-bomb.jpg", ".jpg", kwxbomb::arithmeticJpegBomb());
}

long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// Resets the resident peak to the resident size; answers that size.
long resetPeakKb()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKb("VmRSS:");
}

double threadMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

std::uint32_t get32(const Bytes& b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Offsets of the PNG chunks (length field) of b, in order.
std::vector<std::size_t> pngChunks(const Bytes& b)
{
    std::vector<std::size_t> at;
    std::size_t i = 8;
    while (i + 12 <= b.size() && at.size() < 4096) {
        at.push_back(i);
        const std::uint64_t next = i + 12ull + get32(b, i);
        if (next > b.size())
            break;
        i = static_cast<std::size_t>(next);
    }
    return at;
}

void fixCrc(Bytes& b, std::size_t chunk)
{
    const std::uint32_t length = get32(b, chunk);
    if (chunk + 12ull + length > b.size())
        return;
    put32(b, chunk + 8 + length, static_cast<std::uint32_t>(crc32(0, b.data() + chunk + 4, length + 4)));
}

// Offsets of the JPEG frame headers (SOFn marker) of b.
std::vector<std::size_t> jpegFrames(const Bytes& b)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] >= 0xC0 && b[i + 1] <= 0xCF && b[i + 1] != 0xC4 && b[i + 1] != 0xC8 &&
            b[i + 1] != 0xCC)
            at.push_back(i);
    return at;
}

const std::uint32_t kInteresting32[] = {0,          1,          0x7F,       0x80,       0xFF,      0x100,
                                        0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000,
                                        0xFFFFFFFF, 0x10000000, 0x20000000, 0x7CB02000, 0x3FFFFFFF};

std::string mutate(Bytes& b, const std::string& extension, std::mt19937_64& rng)
{
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % std::max<std::size_t>(n, 1)); };
    std::string done;
    const int count = 1 + static_cast<int>(pick(6));
    for (int m = 0; m < count && !b.empty(); ++m) {
        const bool png = extension != ".jpg";
        switch (pick(11)) {
        case 0: { // flip a bit
            const std::size_t at = pick(b.size());
            b[at] ^= static_cast<unsigned char>(1u << pick(8));
            done += "bit@" + std::to_string(at) + " ";
            break;
        }
        case 1: { // set a byte
            const std::size_t at = pick(b.size());
            const unsigned char values[] = {0, 1, 0x7F, 0x80, 0xFF};
            b[at] = values[pick(5)];
            done += "byte@" + std::to_string(at) + " ";
            break;
        }
        case 2: { // a 32-bit field anywhere
            if (b.size() < 4)
                break;
            const std::size_t at = pick(b.size() - 3);
            put32(b, at, kInteresting32[pick(std::size(kInteresting32))]);
            done += "u32@" + std::to_string(at) + " ";
            break;
        }
        case 3: { // cut the end off
            const std::size_t keep = pick(b.size());
            b.resize(keep);
            done += "cut@" + std::to_string(keep) + " ";
            break;
        }
        case 4: { // repeat a block
            const std::size_t from = pick(b.size()), length = 1 + pick(std::min<std::size_t>(b.size() - from, 4096));
            const std::size_t to = pick(b.size());
            Bytes block(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + length));
            b.insert(b.begin() + static_cast<long>(to), block.begin(), block.end());
            done += "dup@" + std::to_string(to) + " ";
            break;
        }
        case 5: { // remove a block
            const std::size_t from = pick(b.size()), length = 1 + pick(std::min<std::size_t>(b.size() - from, 4096));
            b.erase(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + length));
            done += "del@" + std::to_string(from) + " ";
            break;
        }
        case 6:
        case 7: { // a chunk's length lies (PNG) / a segment's length lies (JPEG)
            if (png) {
                const auto chunks = pngChunks(b);
                if (chunks.empty())
                    break;
                const std::size_t at = chunks[pick(chunks.size())];
                const std::uint32_t v = pick(2) ? kInteresting32[pick(std::size(kInteresting32))]
                                                : get32(b, at) + static_cast<std::uint32_t>(rng());
                put32(b, at, v);
                done += "chunklen@" + std::to_string(at) + " ";
            } else {
                std::vector<std::size_t> segments;
                for (std::size_t i = 2; i + 4 <= b.size(); ++i)
                    if (b[i] == 0xFF && b[i + 1] >= 0xC0 && b[i + 1] != 0xFF && (b[i + 1] < 0xD0 || b[i + 1] > 0xD9))
                        segments.push_back(i);
                if (segments.empty())
                    break;
                const std::size_t at = segments[pick(segments.size())];
                b[at + 2] = static_cast<unsigned char>(rng());
                b[at + 3] = static_cast<unsigned char>(rng());
                done += "seglen@" + std::to_string(at) + " ";
            }
            break;
        }
        case 8:
        case 9: { // the raster's size, keeping the header valid
            if (png) {
                if (b.size() < 33)
                    break;
                const std::size_t at = 16 + 4 * pick(2);
                std::uint32_t v = get32(b, at);
                v = pick(2) ? v + static_cast<std::uint32_t>(pick(4096)) : v << pick(8);
                put32(b, at, v);
                if (pick(4) == 0)
                    b[24] = static_cast<unsigned char>(pick(2) ? 16 : 1); // depth
                if (pick(4) == 0)
                    b[28] ^= 1; // interlace
                fixCrc(b, 8);
                done += "ihdr ";
            } else {
                const auto frames = jpegFrames(b);
                if (frames.empty())
                    break;
                const std::size_t at = frames[pick(frames.size())] + 5 + 2 * pick(2);
                const unsigned v = pick(2) ? static_cast<unsigned>(rng() & 0xFFFF)
                                           : ((unsigned(b[at]) << 8) | b[at + 1]) << pick(4);
                b[at] = static_cast<unsigned char>(v >> 8);
                b[at + 1] = static_cast<unsigned char>(v);
                done += "sof@" + std::to_string(at) + " ";
            }
            break;
        }
        default: { // PNG: damage a chunk's data but keep its CRC right
            if (!png)
                break;
            const auto chunks = pngChunks(b);
            if (chunks.empty())
                break;
            const std::size_t chunk = chunks[pick(chunks.size())];
            const std::uint32_t length = get32(b, chunk);
            if (length == 0 || chunk + 12ull + length > b.size())
                break;
            b[chunk + 8 + pick(length)] ^= static_cast<unsigned char>(1u << pick(8));
            fixCrc(b, chunk);
            done += "data@" + std::to_string(chunk) + " ";
            break;
        }
        }
    }
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 300, limitMs = 100, limitMb = 64;
    unsigned long long iterations = ~0ull, seed = 1;
    std::string keep;
    bool builtin = true;
    std::vector<Seed> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "imagefuzz: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--seconds")
            seconds = std::atof(next().c_str());
        else if (a == "--iterations")
            iterations = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--seed")
            seed = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--limit-ms")
            limitMs = std::atof(next().c_str());
        else if (a == "--limit-mb")
            limitMb = std::atof(next().c_str());
        else if (a == "--keep")
            keep = next();
        else if (a == "--no-builtin")
            builtin = false;
        else if (fs::is_directory(a)) {
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(a))
                if (e.is_regular_file())
                    files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files)
                addSeed(f, seeds);
        } else
            addSeed(a, seeds);
    }
    wxInitializer init;
    wxLog::EnableLogging(false);
    if (builtin)
        addBuiltinSeeds(seeds);
    if (seeds.empty()) {
        std::fprintf(stderr, "usage: imagefuzz [--seconds N] [--iterations N] [--seed N] [--limit-ms N] [--limit-mb N] "
                             "[--keep DIR] [--no-builtin] [IMAGE-OR-FOLDER...]\n");
        return 2;
    }
    const fs::path work = fs::temp_directory_path() / ("imagefuzz-" + std::to_string(::getpid()));
    fs::create_directories(work);
    if (!keep.empty())
        fs::create_directories(keep);
    std::printf("imagefuzz: mutants in %s\n", work.string().c_str());
    std::fflush(stdout);

    // Each image once as it is, first: what a load costs without mutation.
    std::vector<std::pair<double, std::string>> plain;
    for (const Seed& s : seeds) {
        const fs::path file = work / ("plain" + s.extension);
        writeFile(file, s.bytes);
        const double c0 = threadMs();
        const bool ok = kwxBitmap(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_ANY).Ok();
        plain.emplace_back(threadMs() - c0, s.name + (ok ? "" : " (refused)"));
    }
    for (const auto& [ms, name] : plain)
        if (name.size() > 10 && name.compare(name.size() - 10, 10, " (refused)") == 0)
            std::printf("imagefuzz: %s does not load as it is\n", name.substr(0, name.size() - 10).c_str());
    std::sort(plain.rbegin(), plain.rend());
    std::printf("slowest unmutated (processor time):\n");
    for (std::size_t i = 0; i < plain.size() && i < 3; ++i)
        std::printf("  %8.2f ms  %s\n", plain[i].first, plain[i].second.c_str());

    std::mt19937_64 rng(seed);
    std::vector<Result> slowest;
    unsigned long long loads = 0, loaded = 0;
    double totalMs = 0, longestWall = 0;
    long largestPeakKb = 0;
    std::string largestPeakOf;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    while (loads < iterations && std::chrono::steady_clock::now() < deadline) {
        const Seed& s = seeds[rng() % seeds.size()];
        Bytes b = s.bytes;
        const std::string how = mutate(b, s.extension, rng);
        const fs::path file = work / ("mutant" + s.extension);
        writeFile(file, b);
        const long rss0 = resetPeakKb();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadMs();
        bool ok;
        {
            kwxBitmap bitmap(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_ANY);
            ok = bitmap.Ok() && bitmap.GetWidth() > 0 && bitmap.GetHeight() > 0;
        }
        const double ms = threadMs() - c0;
        const long peakKb = statusKb("VmHWM:") - rss0;
        if (peakKb > largestPeakKb) {
            largestPeakKb = peakKb;
            largestPeakOf = s.name + " " + how;
        }
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++loads;
        loaded += ok ? 1 : 0;
        totalMs += ms;
        longestWall = std::max(longestWall, wall);
        if (slowest.size() < 10 || ms > slowest.back().ms) {
            slowest.push_back({ms, wall, peakKb, s.name, how, b, s.extension, ok});
            std::sort(slowest.begin(), slowest.end(), [](const Result& x, const Result& y) { return x.ms > y.ms; });
            if (slowest.size() > 10)
                slowest.pop_back();
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("imagefuzz: seed %llu, %zu images, %llu loads in %.1f s (%llu loaded, mean %.3f ms processor)\n", seed,
                seeds.size(), loads, elapsed, loaded, loads ? totalMs / double(loads) : 0.0);
    std::printf("longest elapsed time of a load: %.2f ms\n", longestWall);
    std::printf("largest rise of the resident peak in a load: %.1f MB (%s)\n", largestPeakKb / 1024.0,
                largestPeakOf.c_str());
    std::printf("slowest mutants (processor time, elapsed time, peak rise):\n");
    int rank = 0;
    for (const Result& r : slowest) {
        ++rank;
        std::printf("  %8.2f ms %8.2f ms %6.1f MB  %s  %s %s(%zu bytes)\n", r.ms, r.wall, r.peakKb / 1024.0,
                    r.loaded ? "loaded " : "refused", r.seed.c_str(),
                    r.mutations.c_str(), r.bytes.size());
        if (!keep.empty())
            writeFile(fs::path(keep) / ("slow-" + std::to_string(rank) + r.extension), r.bytes);
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
    const bool slow = !slowest.empty() && slowest.front().ms > limitMs;
    if (slow)
        std::printf("imagefuzz: a load took more than %.0f ms of processor time\n", limitMs);
    const bool large = largestPeakKb > limitMb * 1024;
    if (large)
        std::printf("imagefuzz: a load took more than %.0f MB\n", limitMb);
    return slow || large ? 1 : 0;
}
