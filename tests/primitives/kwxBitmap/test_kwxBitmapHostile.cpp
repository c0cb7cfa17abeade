// Skin images that stay inside every size bound yet would crash a decoder or
// cost it seconds and gigabytes: a kind no skin ships (GIF) is refused before
// any decoder sees it, and what a decoder would do over and over (scans) or
// inflate beside the pixels (text chunks) is bounded by the file's size.
#include "kwxBitmap.h"
#include "kwxBitmapTestSupport.h"
#include "kwxBombFixtures.h"

#include "ulxLogCapture.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

wxString wxPath(const std::filesystem::path& p) { return wxString::FromUTF8(p.string()); }

void writeBytes(const std::filesystem::path& p, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

double threadMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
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

struct COST
{
    double ms;    // processor time of this thread
    long peakKb;  // rise of the resident high-water mark
};

// What f costs: the resident peak is reset first, so the rise is f's own.
COST costOf(const std::function<void()>& f)
{
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const long before = statusKb("VmRSS:");
    const double t0 = threadMs();
    f();
    const double ms = threadMs() - t0;
    return {ms, statusKb("VmHWM:") - before};
}

} // namespace

// A 6,884-byte GIF whose LZW code size (12, codes of 13 bits) overruns the
// toolkit decoder's tables: named as any skin image, through every route to
// the reader, it is refused unread by any decoder, at once and with the
// usual lines, also when the toolkit has a GIF decoder registered.
TEST(kwxBitmapHostile, AGifIsRefusedBeforeAnyDecoderSeesIt)
{
    const std::vector<unsigned char> gif = kwxbomb::gifOversizedCodes();
    ASSERT_EQ(gif.size(), 6884u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    EXPECT_EQ(gif[6] | gif[7] << 8, 64);
    EXPECT_EQ(gif[8] | gif[9] << 8, 64);
    EXPECT_EQ(gif[19], 0x2C); // the image descriptor after the two colours
    EXPECT_EQ(gif[24] | gif[25] << 8, 64);
    EXPECT_EQ(gif[26] | gif[27] << 8, 64);
    EXPECT_EQ(gif[28], 0);   // no local table
    EXPECT_EQ(gif[29], 12);  // the minimum code size
    EXPECT_EQ(gif[30], 255); // the first of 27 sub-blocks: 6,825 bytes of codes
    EXPECT_EQ(gif[30 + 26 * 256], 6825 - 26 * 255);
    EXPECT_EQ(gif[gif.size() - 1], 0x3B);

    const auto dir = testFolder("gif");
    for (const bool toolkitHasGif : {false, true}) {
        if (toolkitHasGif && wxImage::FindHandler(wxBITMAP_TYPE_GIF) == nullptr)
            wxImage::AddHandler(new wxGIFHandler);
        for (const char* name : {"knob.png", "splash.jpg", "knob.gif", "face.qgf", "background"}) {
            const std::string file = std::string(toolkitHasGif ? "with-" : "") + name;
            writeBytes(dir / file, gif);
            const wxString path = wxPath(dir / file);
            ulxLogCapture log;
            bool loaded = true;
            const COST cost = costOf([&] { loaded = kwxBitmap(path, wxBITMAP_TYPE_ANY).Ok(); });
            EXPECT_FALSE(loaded) << file;
            EXPECT_LT(cost.ms, 1.0) << file;
            const std::string line = "Image " + (dir / file).string() + ":  Failed loading.";
            EXPECT_TRUE(log.contains(line.c_str(), ULX_LOG_VERBOSE)) << line;
            log.clear();
            EXPECT_EQ(kwxLoadBitmap(path), nullptr) << file;
            EXPECT_TRUE(log.contains("Loading of shared bitmap failed", ULX_LOG_ERROR)) << file;
            wxImage image;
            EXPECT_FALSE(kwxLoadImageFile(image, path)) << file;
            EXPECT_FALSE(kwxLoadImageFile(image, path, wxBITMAP_TYPE_GIF)) << file;
        }
        for (const wxBitmapType type : {wxBITMAP_TYPE_ANY, wxBITMAP_TYPE_GIF, wxBITMAP_TYPE_PNG}) {
            wxMemoryInputStream stream(gif.data(), gif.size());
            ulxLogCapture log;
            EXPECT_FALSE(kwxBitmap(stream, type).Ok()) << type;
            EXPECT_TRUE(log.contains("Image stream:  Failed loading.", ULX_LOG_VERBOSE));
        }
    }
}

// The GIF fixtures are GIFs: a frame of the same making, small enough to
// decode here, is read by the toolkit's own decoder as all colour 0, also
// past the first clearing of the code table.
TEST(kwxBitmapHostile, GifFixturesAreValidGifs)
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_GIF) == nullptr)
        wxImage::AddHandler(new wxGIFHandler);
    const std::vector<unsigned char> gif = kwxbomb::gifFrames(3000, 3000, 3000, 3000, 2);
    wxMemoryInputStream stream(gif.data(), gif.size());
    wxImage image;
    ASSERT_TRUE(image.LoadFile(stream, wxBITMAP_TYPE_GIF));
    ASSERT_EQ(image.GetSize(), wxSize(3000, 3000));
    const unsigned char* rgb = image.GetData();
    std::size_t black = 0;
    for (std::size_t i = 0; i < 3000u * 3000u * 3; ++i)
        black += rgb[i] == 0;
    EXPECT_EQ(black, 3000u * 3000u * 3);
    wxMemoryInputStream again(gif.data(), gif.size());
    EXPECT_EQ(wxImage::GetImageCount(again, wxBITMAP_TYPE_GIF), 2);
}

// Files that a decoder would work on for seconds and gigabytes: a
// progressive JPEG that passes over its raster 1,200 times, the same grown to
// 196 KB, a GIF of forty frames of 8,192^2, a GIF of one frame of
// 65,535 x 65,535 on a 1 x 1 screen, a 16 x 16 PNG with 999 text chunks each
// inflating past 8 MB; and, inside every size bound, the scan bombs over the
// largest raster a skin image may have and a GIF of forty frames of it. Each
// is refused (or read, the PNG: its text is no part of the pixels) in under
// 100 ms and 64 MB.
TEST(kwxBitmapHostile, ScanFrameAndTextBombsCostLittle)
{
    const auto dir = testFolder("bombs");
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        wxSize loaded;
        bool insideSizeBounds;
    } cases[] = {
        {"scans.jpg", kwxbomb::jpegScanBomb(), wxSize(0, 0), false},
        {"scans-196k.jpg", kwxbomb::jpegScanBombLarge(), wxSize(0, 0), false},
        {"frames.gif", kwxbomb::gifFrames(8192, 8192, 8192, 8192, 40), wxSize(0, 0), false},
        {"one-frame.png", kwxbomb::gifFrames(1, 1, 65535, 65535, 1), wxSize(0, 0), true},
        {"texts.png", kwxbomb::pngTextBomb(), wxSize(16, 16), true},
        {"scans-at-bound.jpg", kwxbomb::repeatedAcScans(kwxbomb::progressiveJpeg(1024, 1024, 1, false), 1200),
         wxSize(0, 0), true},
        {"scans-at-bound-196k.jpg",
         kwxbomb::repeatedAcScans(kwxbomb::progressiveJpeg(1024, 1024, 1, false), 1200, 196u * 1024), wxSize(0, 0),
         true},
        {"frames-at-bound.gif", kwxbomb::gifFrames(1024, 1024, 1024, 1024, 40), wxSize(0, 0), true},
    };
    EXPECT_GE(cases[1].bytes.size(), 196u * 1024) << "scans-196k.jpg";
    EXPECT_GE(cases[6].bytes.size(), 196u * 1024) << "scans-at-bound-196k.jpg";
    for (const auto& c : cases) {
        EXPECT_LT(c.bytes.size(), 16u << 20) << c.name;
        EXPECT_EQ(kwxImageHeaderClaimsTooMuch(c.bytes.data(), c.bytes.size()), !c.insideSizeBounds) << c.name;
    }
    for (const auto& c : cases) {
        writeBytes(dir / c.name, c.bytes);
        ulxLogCapture log;
        wxSize size;
        const COST cost = costOf([&] { size = kwxBitmap(wxPath(dir / c.name), wxBITMAP_TYPE_ANY).GetSize(); });
        EXPECT_EQ(size, c.loaded) << c.name;
        EXPECT_LT(cost.ms, 100.0) << c.name << ", " << c.bytes.size() << " bytes";
        EXPECT_LT(cost.peakKb, 64 * 1024) << c.name;
        if (c.loaded == wxSize(0, 0)) {
            const std::string line = "Image " + (dir / c.name).string() + ":  Failed loading.";
            EXPECT_TRUE(log.contains(line.c_str(), ULX_LOG_VERBOSE)) << line;
        } else {
            kwxBitmap b(wxPath(dir / c.name), wxBITMAP_TYPE_ANY);
            EXPECT_EQ(px(b, 7, 9), (Argb{0, 0, 0, 0})) << c.name;
        }
    }
}

// What real encoders write still loads: libjpeg's progressive script over the
// in-bounds scan bombs' raster without the repeats, over a flat colour and
// over gradients (compared with the same picture baseline); a PNG's
// transparency chunk and its text beside the pixels change nothing.
TEST(kwxBitmapHostile, ProgressiveJpegsAndPngChunksOfRealEncodersLoad)
{
    const auto dir = testFolder("honest");
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        wxSize size;
    } jpegs[] = {
        {"bound-raster.jpg", kwxbomb::progressiveJpeg(1024, 1024, 1, false), wxSize(1024, 1024)},
        {"flat.jpg", kwxbomb::progressiveJpeg(1024, 1024, 3, false), wxSize(1024, 1024)},
        {"gradients.jpg", kwxbomb::progressiveJpeg(640, 480, 3, true), wxSize(640, 480)},
        {"grey.jpg", kwxbomb::progressiveJpeg(333, 77, 1, true), wxSize(333, 77)},
    };
    for (const auto& c : jpegs) {
        EXPECT_FALSE(kwxImageClaimsMoreThanItHolds(c.bytes.data(), c.bytes.size())) << c.name;
        writeBytes(dir / c.name, c.bytes);
        kwxBitmap b(wxPath(dir / c.name), wxBITMAP_TYPE_ANY);
        EXPECT_EQ(b.GetSize(), c.size) << c.name << ", " << c.bytes.size() << " bytes";
    }
    {
        kwxBitmap b(wxPath(dir / "flat.jpg"), wxBITMAP_TYPE_ANY);
        const Argb p = px(b, 500, 700);
        EXPECT_EQ(p[0], 255);
        EXPECT_NEAR(p[1], 128, 2);
        EXPECT_NEAR(p[2], 128, 2);
        EXPECT_NEAR(p[3], 128, 2);
    }

    // 2 x 1 grey, value 0 marked transparent by tRNS; and a 16 x 16 image
    // with text chunks around its data, one of them compressed.
    std::vector<unsigned char> grey = kwxpng::header(2, 1, 8, 0);
    kwxpng::chunk(grey, "tRNS", {0, 0});
    {
        const unsigned char raw[3] = {0, 0, 200};
        uLongf n = compressBound(3);
        std::vector<unsigned char> packed(n);
        compress2(packed.data(), &n, raw, 3, 9);
        packed.resize(n);
        kwxpng::chunk(grey, "IDAT", packed);
        kwxpng::chunk(grey, "IEND", {});
    }
    writeBytes(dir / "trns.png", grey);
    kwxBitmap transparent(wxPath(dir / "trns.png"), wxBITMAP_TYPE_ANY);
    ASSERT_EQ(transparent.GetSize(), wxSize(2, 1));
    EXPECT_EQ(px(transparent, 0, 0)[0], 0);
    EXPECT_EQ(px(transparent, 1, 0), (Argb{255, 200, 200, 200}));

    std::vector<unsigned char> texts = kwxbomb::pngTextBomb(3, 100);
    std::vector<unsigned char> title;
    kwxpng::chunk(title, "tEXt", {'T', 'i', 't', 'l', 'e', 0, 'k', 'n', 'o', 'b'});
    texts.insert(texts.end() - 12, title.begin(), title.end()); // after the image data
    writeBytes(dir / "texts.png", texts);
    kwxBitmap withText(wxPath(dir / "texts.png"), wxBITMAP_TYPE_ANY);
    EXPECT_EQ(withText.GetSize(), wxSize(16, 16));
}

// The bound on the scans, over flat grey progressive images whose last AC
// scan is repeated more and more: a file is refused from the first copy that
// makes its passes over the raster (one a scan, all of them grey) exceed
// 4,096 pixels a byte (512 x 512: after a few copies), and beyond 100 scans
// whatever its size (16 x 16, whose passes cost next to nothing). Each
// file's answer is the loader's.
TEST(kwxBitmapHostile, ScansAreBoundByTheBytesAndByTheirNumber)
{
    const auto dir = testFolder("scanbound");
    const struct
    {
        unsigned side;
        unsigned firstRefused; // scans
    } cases[] = {{512, 0}, {16, 101}};
    for (const auto& c : cases) {
        const std::vector<unsigned char> base = kwxbomb::progressiveJpeg(c.side, c.side, 1, false);
        const std::size_t baseScans = kwxbomb::jpegScans(base).size();
        ASSERT_EQ(baseScans, 6u); // libjpeg's script for grey
        const unsigned long long pixels = c.side * c.side;
        unsigned firstRefused = 0;
        for (unsigned acScans = 4; acScans <= 110; ++acScans) {
            const std::vector<unsigned char> bytes = kwxbomb::repeatedAcScans(base, acScans);
            const unsigned long long scans = baseScans + acScans - 4;
            ASSERT_EQ(kwxbomb::jpegScans(bytes).size(), scans);
            const bool tooMany = pixels * scans > 4096ull * bytes.size() || scans > 100;
            EXPECT_EQ(kwxImageClaimsMoreThanItHolds(bytes.data(), bytes.size()), tooMany)
                << c.side << ": " << scans << " scans, " << bytes.size() << " bytes";
            writeBytes(dir / "repeated.jpg", bytes);
            const bool ok = kwxBitmap(wxPath(dir / "repeated.jpg"), wxBITMAP_TYPE_ANY).Ok();
            EXPECT_EQ(ok, !tooMany) << c.side << ": " << scans << " scans";
            if (!ok && firstRefused == 0)
                firstRefused = static_cast<unsigned>(scans);
        }
        if (c.firstRefused != 0)
            EXPECT_EQ(firstRefused, c.firstRefused) << c.side;
        else
            EXPECT_GT(firstRefused, 6u) << c.side << ": libjpeg's own script is refused";
        std::printf("%u x %u: refused from %u scans\n", c.side, c.side, firstRefused);
    }
}

// Files of a few hundred bytes to 131 KB whose rasters no skin could use: a
// 40,000 x 4 RGBA PNG (wider than an X pixmap can be), a 65,535 x 1,024
// one-bit palette PNG, an 8,192^2 one-bit grey interlaced PNG and an 8,192^2
// arithmetic-coded JPEG of 64 bytes of scan data padded with comments. Each
// is refused before any decoding, within 64 MB; the largest rasters a skin
// may have, in the same cheapest codings, load within 64 MB as well.
TEST(kwxBitmapHostile, TinyFilesOfRastersNoSkinUsesAreRefused)
{
    const auto dir = testFolder("largerasters");
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        std::size_t atMostBytes;
        wxSize loaded;
    } cases[] = {
        {"wide-rgba.png", kwxpng::zeros(40000, 4, 8, 6), 1024, wxSize(0, 0)},
        {"palette-strip.png", kwxpng::zeros(65535, 1024, 1, 3), 9 * 1024, wxSize(0, 0)},
        {"grey-interlaced.png", kwxpng::zeros(8192, 8192, 1, 0, true), 9 * 1024, wxSize(0, 0)},
        {"arithmetic.jpg", kwxbomb::arithmeticJpegBomb(), 132 * 1024, wxSize(0, 0)},
        {"palette-at-bound.png", kwxpng::zeros(8192, 128, 1, 3), 4 * 1024, wxSize(8192, 128)},
        {"grey-at-bound-interlaced.png", kwxpng::zeros(1024, 1024, 1, 0, true), 4 * 1024, wxSize(1024, 1024)},
        {"rgba-at-bound.png", kwxpng::zeros(1024, 1024, 8, 6), 8 * 1024, wxSize(1024, 1024)},
        {"over-area.png", kwxpng::zeros(1025, 1024, 1, 0), 1024, wxSize(0, 0)},
        // Deep colour is held to the bytes of the largest 8-bit raster.
        {"rgba16-at-bound.png", kwxpng::zeros(1024, 512, 16, 6), 8 * 1024, wxSize(1024, 512)},
        {"rgba16-over.png", kwxpng::zeros(1024, 1024, 16, 6), 16 * 1024, wxSize(0, 0)},
    };
    // The headers say what the descriptions say.
    EXPECT_EQ(kwxpng::rawBytesOf(40000, 4, 32, false), 4u * (1 + 160000));
    EXPECT_EQ(cases[1].bytes[25], 3);  // palette
    EXPECT_EQ(cases[1].bytes[24], 1);  // one bit
    EXPECT_EQ(cases[2].bytes[28], 1);  // interlaced
    const std::vector<unsigned char>& jpeg = cases[3].bytes;
    EXPECT_GE(jpeg.size(), 131000u);
    const std::size_t sof = jpeg.size() - 2 - 64 - 10 - 13;
    ASSERT_EQ(jpeg[sof], 0xFF);
    EXPECT_EQ(jpeg[sof + 1], 0xC9); // arithmetic, extended
    EXPECT_EQ((jpeg[sof + 5] << 8 | jpeg[sof + 6]), 8192);
    EXPECT_EQ((jpeg[sof + 7] << 8 | jpeg[sof + 8]), 8192);
    for (const auto& c : cases) {
        EXPECT_LE(c.bytes.size(), c.atMostBytes) << c.name;
        writeBytes(dir / c.name, c.bytes);
        ulxLogCapture log;
        wxSize size;
        Argb first{};
        const COST cost = costOf([&] {
            kwxBitmap b(wxPath(dir / c.name), wxBITMAP_TYPE_ANY);
            size = b.GetSize();
            if (b.Ok() && size.x > 0)
                first = px(b, size.x - 1, size.y - 1);
        });
        EXPECT_EQ(size, c.loaded) << c.name;
        EXPECT_LT(cost.peakKb, 64 * 1024) << c.name;
        std::printf("%s: %zu bytes, %.1f ms, %ld kB\n", c.name, c.bytes.size(), cost.ms, cost.peakKb);
        if (c.loaded == wxSize(0, 0)) {
            const std::string line = "Image " + (dir / c.name).string() + ":  Failed loading.";
            EXPECT_TRUE(log.contains(line.c_str(), ULX_LOG_VERBOSE)) << line;
            wxImage image;
            EXPECT_FALSE(kwxLoadImageFile(image, wxPath(dir / c.name))) << c.name;
        } else {
            // Black, and opaque unless the kind has alpha.
            const unsigned char alpha = std::string(c.name).rfind("rgba", 0) == 0 ? 0 : 255;
            EXPECT_EQ(first, (Argb{alpha, 0, 0, 0})) << c.name;
        }
    }
}

// Arithmetic coding is refused however honest the file: real ones from
// libjpeg, colour and grey, which the decoder would read, and a small one of
// the bomb's making.
TEST(kwxBitmapHostile, ArithmeticCodedJpegsAreRefused)
{
    const auto dir = testFolder("arithmetic");
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool real;
    } cases[] = {
        {"colour.jpg", kwxbomb::arithmeticJpeg(64, 48, 3), true},
        {"grey.jpg", kwxbomb::arithmeticJpeg(40, 24, 1), true},
        {"padded.jpg", kwxbomb::paddedArithmeticJpeg(64, 64, 64, 0), false},
    };
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
    const unsigned char sof9[2] = {0xFF, 0xC9};
    for (const auto& c : cases) {
        EXPECT_NE(std::search(c.bytes.begin(), c.bytes.end(), sof9, sof9 + 2), c.bytes.end()) << c.name;
        if (c.real) {
            wxLogNull quiet;
            wxMemoryInputStream decoded(c.bytes.data(), c.bytes.size());
            EXPECT_TRUE(wxImage(decoded, wxBITMAP_TYPE_JPEG).IsOk()) << c.name;
        }
        EXPECT_TRUE(kwxImageClaimsMoreThanItHolds(c.bytes.data(), c.bytes.size())) << c.name;
        writeBytes(dir / c.name, c.bytes);
        ulxLogCapture log;
        EXPECT_FALSE(kwxBitmap(wxPath(dir / c.name), wxBITMAP_TYPE_ANY).Ok()) << c.name;
        const std::string line = "Image " + (dir / c.name).string() + ":  Failed loading.";
        EXPECT_TRUE(log.contains(line.c_str(), ULX_LOG_VERBOSE)) << line;
    }
}
