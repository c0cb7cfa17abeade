// Storage, construction, loading (files, streams, ".qgf"), conversion back to
// a toolkit image and the shared cache of the raster bitmap.
#include "kwxBitmap.h"
#include "kwxBitmapTestSupport.h"
#include "kwxPngToQgfStreamer.h"
#include "kwxQgf.h"
#include "kvnQgfWriter.h"
#include "kwxFifoGuard.h"
#include "kwxPngFixtures.h"

#include "ulxLogCapture.h"

#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace {

std::string pathText(const std::filesystem::path& p) { return p.string(); }
// The narrow path text is taken as UTF-8, so the toolkit path and the expected log text from
// pathText name the same file only while the folder names are valid UTF-8.
wxString wxPath(const std::filesystem::path& p) { return wxString::FromUTF8(p.string()); }

// Can be called from each test in any order: a handler is added just when the lookup by type finds
// none, so repeated calls do not pile up duplicates.
void ensureHandlers()
{
    // AddHandler takes ownership of the new object, which is why nothing here keeps or deletes the
    // pointer.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
}

// A 4 x 3 image with alpha: every pixel distinct.
wxImage sampleImage()
{
    // The false skips clearing the pixel memory, so the loops below have to set each of the 12
    // pixels.
    wxImage image(4, 3, false);
    // Creates the alpha channel; the per-pixel SetAlpha in the loop needs it to exist already.
    image.SetAlpha();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // The factors keep each channel inside a byte over the whole 4 x 3 range: red runs 10
            // to 190, green 20 to 160, blue 250 down to 165. Pixel (2, 1) becomes red 130, green
            // 90, blue 199.
            image.SetRGB(x, y, static_cast<unsigned char>(10 + 60 * x), static_cast<unsigned char>(20 + 70 * y),
                         static_cast<unsigned char>(250 - 17 * (x + y)));
            // Runs from 0 at (0, 0) to 250 at (3, 2), so the image holds one fully transparent
            // pixel that still has a colour (10, 20, 250). Tests comparing all four channels
            // therefore also check that colour under zero alpha survives.
            image.SetAlpha(x, y, static_cast<unsigned char>(x * 80 + y * 5));
        }
    return image;
}

// Truncates and rewrites an existing file in place instead of replacing it, which the cache tests
// use to change a file's content under the same name. The stream closes on return, so a load right
// after the call sees the bytes. An empty vector gives an empty file.
void writeBytes(const std::filesystem::path& p, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Encodes in memory, so tests can cut or patch the bytes before writing them out. It registers the
// handlers itself; a failed save is reported as a test failure but does not stop the caller.
std::vector<unsigned char> pngBytes(const wxImage& image)
{
    ensureHandlers();
    wxMemoryOutputStream s;
    EXPECT_TRUE(image.SaveFile(s, wxBITMAP_TYPE_PNG));
    std::vector<unsigned char> bytes(s.GetSize());
    s.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(kwxBitmapStorage, NewRasterIsZeroedAlignedAndStrided)
{
    kwxBitmap b(7, 5);
    ASSERT_TRUE(b.Ok());
    EXPECT_TRUE(b.isInterfaceGood());
    EXPECT_EQ(b.GetWidth(), 7);
    EXPECT_EQ(b.GetHeight(), 5);
    EXPECT_EQ(b.GetDepth(), 32);
    // Seven pixels of 4 bytes: rows follow each other without padding, even though the start of
    // the storage is aligned to 32 bytes.
    EXPECT_EQ(b.rawStride(), 28);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.rawPixels()) % 32, 0u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(px(b, x, y), (Argb{0, 0, 0, 0}));
    // Row 2 starts at 2 * 28 = 56 and column 3 lies 3 * 4 = 12 bytes further, so the address is 68
    // bytes into the storage.
    EXPECT_EQ(b.at(3, 2), b.rawPixels() + 2 * 28 + 12);
    EXPECT_EQ(b.textColour, *wxBLACK);
    EXPECT_EQ(b.textSize, 11);
    EXPECT_FALSE(b.textBold);
}

TEST(kwxBitmapStorage, DefaultRasterIsValidButEmptyAndDrawingChangesNothing)
{
    // A default raster differs from one built with a bad size: it reports Ok with 0 x 0 pixels and
    // has storage behind it, while the failed one is not Ok.
    kwxBitmap b;
    EXPECT_TRUE(b.Ok());
    EXPECT_TRUE(b.isInterfaceGood());
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 0);
    ASSERT_NE(b.rawPixels(), nullptr);
    b.fillBox(*wxRED, 0, 0, 5, 5, -1, -1, -1, -1);
    b.drawFrame(*wxRED);
    b.set(*wxRED, true);
    b.fillAsHighlight(*wxRED);
    b.drawLine(0, 0, 5, 5, *wxRED, 1);
    b.setPixel(0, 0, *wxRED);
    b.invert();
    b.setAlpha(1);
    kwxBitmap src(2, 2);
    fill(src, {255, 1, 2, 3});
    // Both blits report success although no pixel can land. The same call on a raster that failed
    // to construct returns false, so the result tells a usable raster from an unusable one, not
    // whether pixels were drawn.
    EXPECT_TRUE(b.normal(&src, 0, 0, 1.0f));
    EXPECT_TRUE(b.fastBlit2(&src, 0, 0, 2, 2));
    const unsigned char* hidden = b.rawPixels();
    // The OR is zero just when all four bytes are zero, so a drawing call that ignored the empty
    // size and wrote to the first pixel would show here.
    EXPECT_EQ(hidden[0] | hidden[1] | hidden[2] | hidden[3], 0);
}

TEST(kwxBitmapStorage, BadSizesFailWithTheLogLine)
{
    struct Case
    {
        int w, h;
    };
    // One case per kind of bad size: a zero side (each way), a negative side, an area of
    // 100,000,000 pixels against the 67,108,864 of 8192 x 8192, and 2^30 x 2, whose product 2^31
    // is one past the largest 32-bit signed int and must not slip through a wrapped
    // multiplication.
    const Case cases[] = {{0, 5}, {5, 0}, {-3, 4}, {10000, 10000}, {1 << 30, 2}};
    for (const Case& c : cases) {
        ulxLogCapture log;
        kwxBitmap b(c.w, c.h);
        EXPECT_FALSE(b.Ok()) << c.w << " x " << c.h;
        EXPECT_EQ(b.GetWidth(), 0);
        EXPECT_EQ(b.GetHeight(), 0);
        // The message quotes the requested numbers, negative ones included, although the raster
        // itself reports 0 x 0.
        const std::string text = "Could not create bitmap with size " + std::to_string(c.w) + " x " + std::to_string(c.h);
        EXPECT_TRUE(log.contains(text.c_str(), ULX_LOG_ERROR)) << text;
        // Safe to use: nothing happens.
        b.fillBox(*wxRED, 0, 0, 5, 5, -1, -1, -1, -1);
        b.modulateHSL(0.1f, 0, 0, 1);
        EXPECT_FALSE(b.normal(&b, 0, 0, 1.0f));
    }
    // The largest allowed size still works.
    kwxBitmap big(8192, 8192);
    // 8192 x 8192 at 4 bytes a pixel is 256 MiB, so this test needs that much memory to be
    // available.
    EXPECT_TRUE(big.Ok());
}

TEST(kwxBitmapStorage, RawInterfaceCanBeForgottenAndSetUpAgain)
{
    kwxBitmap b(4, 4);
    // Moves the text size off its default of 11, so the next two steps can tell a setup that was
    // skipped from one that ran again.
    b.textSize = 14;
    b.setupRawInterfaceIfNeeded();
    EXPECT_EQ(b.textSize, 14); // already set up: text fields kept
    // The call returns the raster itself, which allows chaining; from here until the next setup
    // there is no raw interface to draw through.
    EXPECT_EQ(&b.zeroRawInterface(), &b);
    EXPECT_FALSE(b.isInterfaceGood());
    EXPECT_EQ(b.getRawInterface(), nullptr);
    // Drawn while the interface is gone. The zero pixel checked at the end of the test proves that
    // this red box was dropped and not kept for later.
    b.fillBox(*wxRED, 0, 0, 4, 4, -1, -1, -1, -1);
    EXPECT_FALSE(b.invert());
    // Without an interface a pixel read gives opaque magenta, not black or an invalid colour, so
    // callers cannot take this value as proof of a real pixel.
    EXPECT_EQ(b.getPixel(1, 1, 0), wxColour(255, 0, 255));
    b.setupRawInterfaceIfNeeded();
    EXPECT_TRUE(b.isInterfaceGood());
    // A setup that really runs puts the text fields back to their defaults: the 14 set earlier is
    // lost.
    EXPECT_EQ(b.textSize, 11);
    EXPECT_EQ(px(b, 1, 1), (Argb{0, 0, 0, 0}));
}

TEST(kwxBitmapStorage, CopiesNeedEqualSizes)
{
    // The second raster is one row taller than the first and the third matches it, so the copy is
    // refused for the height alone.
    kwxBitmap a(10, 10), b(10, 11), c(10, 10);
    pattern(a, 1);
    pattern(b, 2);
    // Snapshot taken before the refused copy, so that a copy which stopped half way would be
    // noticed as well as a complete one.
    kwxBitmap before(&b);
    EXPECT_FALSE(b.copyDirect(&a));
    EXPECT_TRUE(samePixels(b, before));
    EXPECT_FALSE(a.copyDirect(nullptr));
    EXPECT_TRUE(c.copyDirect(&a));
    EXPECT_TRUE(samePixels(a, c));
    kwxBitmap d(10, 10);
    EXPECT_TRUE(d.copyDirectReference(a));
    EXPECT_TRUE(samePixels(a, d));
    // Set on the source after its pixels were filled: the copy below gets the same pixels but the
    // default text size, because text settings do not travel with a copy.
    a.textSize = 20;
    auto e = kwxBitmap::newCopy(&a);
    EXPECT_TRUE(samePixels(a, *e));
    EXPECT_EQ(e->textSize, 11);
    // The shared pointer constructor is a third way to copy pixels, next to the raw pointer
    // constructor and newCopy.
    auto shared = std::make_shared<kwxBitmap>(&a);
    kwxBitmap f(shared);
    EXPECT_TRUE(samePixels(a, f));
}

TEST(kwxBitmapImage, ImageConversionBothWays)
{
    ensureHandlers();
    kwxBitmap b(2, 1);
    // Red 200 is larger than alpha 128, which premultiplied colour could not hold. Getting 200
    // back shows that the raster and the image both keep straight colour.
    put(b, 0, 0, {128, 200, 100, 50});
    // Fully transparent yet coloured: the round trip below must return 7, 8, 9 and not clear them
    // to zero.
    put(b, 1, 0, {0, 7, 8, 9});
    wxImage image = b.cloneToImage();
    ASSERT_TRUE(image.IsOk());
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(image.GetRed(0, 0), 200);
    EXPECT_EQ(image.GetGreen(0, 0), 100);
    EXPECT_EQ(image.GetBlue(0, 0), 50);
    EXPECT_EQ(image.GetAlpha(0, 0), 128);
    EXPECT_EQ(image.GetRed(1, 0), 7);
    EXPECT_EQ(image.GetAlpha(1, 0), 0);
    kwxBitmap back(image);
    EXPECT_TRUE(samePixels(b, back));
    kwxBitmap empty;
    // An empty raster is Ok, but a 0 x 0 image is not valid in the toolkit, so the conversion has
    // to be checked with IsOk before use.
    EXPECT_FALSE(empty.cloneToImage().IsOk());
}

TEST(kwxBitmapImage, MaskColourBecomesTransparentExactly)
{
    wxImage image(4, 1, false);
    // Pixel 0 is the mask colour itself; the other three each miss it by 1 in a single channel
    // (red, green, blue in turn). A match with tolerance, or one that skipped a channel, would
    // make one of them transparent.
    image.SetRGB(0, 0, 255, 0, 255);
    image.SetRGB(1, 0, 254, 0, 255);
    image.SetRGB(2, 0, 255, 1, 255);
    image.SetRGB(3, 0, 255, 0, 254);
    image.SetMaskColour(255, 0, 255);
    kwxBitmap b(image);
    // The masked pixel loses its alpha but keeps the mask colour's channels.
    EXPECT_EQ(px(b, 0, 0), (Argb{0, 255, 0, 255}));
    EXPECT_EQ(px(b, 1, 0), (Argb{255, 254, 0, 255}));
    EXPECT_EQ(px(b, 2, 0), (Argb{255, 255, 1, 255}));
    EXPECT_EQ(px(b, 3, 0), (Argb{255, 255, 0, 254}));
    // Without a mask every pixel is opaque.
    image.SetMask(false);
    // Same pixels with the mask switched off: pixel 0 still has the former mask colour and now has
    // to come out opaque.
    kwxBitmap c(image);
    EXPECT_EQ(px(c, 0, 0)[0], 255);
    EXPECT_FALSE(kwxBitmap(wxImage()).Ok());
}

TEST(kwxBitmapLoad, PngJpegMaskAndQgfFiles)
{
    ensureHandlers();
    const auto dir = testFolder("load");
    const wxImage image = sampleImage();
    ASSERT_TRUE(image.SaveFile(wxPath(dir / "alpha.png"), wxBITMAP_TYPE_PNG));

    // Pixel 1 is one step away from the mask colour, so the file route must match the mask as
    // exactly as the direct conversion does.
    wxImage masked(3, 1, false);
    masked.SetRGB(0, 0, 255, 0, 255);
    masked.SetRGB(1, 0, 254, 0, 255);
    masked.SetRGB(2, 0, 10, 20, 30);
    masked.SetMaskColour(255, 0, 255);
    ASSERT_TRUE(masked.SaveFile(wxPath(dir / "masked.png"), wxBITMAP_TYPE_PNG));

    // One flat colour, so JPEG block compression has no edges to blur and a single pixel in the
    // middle can stand for the whole image.
    wxImage solid(16, 16, false);
    solid.SetRGB(wxRect(0, 0, 16, 16), 200, 100, 50);
    solid.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    ASSERT_TRUE(solid.SaveFile(wxPath(dir / "solid.jpg"), wxBITMAP_TYPE_JPEG));

    // Written with an upper-case extension for the load without regard to case further down.
    ASSERT_TRUE(kvnWriteQgf(image, wxPath(dir / "picture.QGF")));

    {
        ulxLogCapture log;
        kwxBitmap b(wxPath(dir / "alpha.png"), wxBITMAP_TYPE_ANY);
        ASSERT_EQ(b.GetSize(), wxSize(4, 3));
        // Includes (0, 0), whose alpha is 0: its colour has to pass through the PNG file unchanged
        // too.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(px(b, x, y), (Argb{image.GetAlpha(x, y), image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}));
        const std::string line = "Image " + pathText(dir / "alpha.png") + ": 4 x 3 pixels. Loaded ok.";
        EXPECT_TRUE(log.contains(line.c_str(), ULX_LOG_VERBOSE)) << line;
        // The success line has to be logged under the bitmap's own name in the file field, which
        // contains() does not check, so the entries are walked by hand.
        for (const auto& e : log.entries()) {
            if (e.message.find("Loaded ok") != std::string::npos) {
                EXPECT_EQ(e.file, "kwxBitmap");
            }
        }
    }
    {
        kwxBitmap b(wxPath(dir / "masked.png"), wxBITMAP_TYPE_PNG);
        ASSERT_EQ(b.GetSize(), wxSize(3, 1));
        // Just the alpha is checked here; which colour a masked pixel keeps after a trip through a
        // PNG file is left open.
        EXPECT_EQ(px(b, 0, 0)[0], 0);
        EXPECT_EQ(px(b, 1, 0), (Argb{255, 254, 0, 255}));
        EXPECT_EQ(px(b, 2, 0), (Argb{255, 10, 20, 30}));
    }
    {
        kwxBitmap b(wxPath(dir / "solid.jpg"), wxBITMAP_TYPE_ANY);
        ASSERT_EQ(b.GetSize(), wxSize(16, 16));
        const Argb p = px(b, 7, 9);
        EXPECT_EQ(p[0], 255);
        // JPEG is lossy even at quality 100, since colours are rounded on the way to luma and
        // chroma and back; 3 steps a channel leave room for that.
        EXPECT_NEAR(p[1], 200, 3);
        EXPECT_NEAR(p[2], 100, 3);
        EXPECT_NEAR(p[3], 50, 3);
    }
    {
        // The extension is compared without case; pixels come back exactly.
        kwxBitmap b(wxPath(dir / "picture.QGF"), wxBITMAP_TYPE_ANY);
        kwxBitmap expected(image);
        EXPECT_TRUE(samePixels(b, expected));
    }
}

TEST(kwxBitmapLoad, QgfFileIsNotAPlainPngAndAPathWithoutDotIsComparedWhole)
{
    const auto dir = testFolder("qgfname");
    const wxImage image = sampleImage();
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(kvnQgfEncode(image, bytes));
    ASSERT_GT(bytes.size(), 8u);
    // The checks on bytes 0 to 4 pin the signature: it has the PNG bytes around the three letters,
    // so mending the letters is enough for a PNG decoder to accept the data.
    EXPECT_EQ(bytes[0], 0x89);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "QGF");
    EXPECT_EQ(bytes[4], 0x0D);
    // Read as a PNG (signature mended by hand), the colours are scrambled.
    std::vector<unsigned char> png = bytes;
    std::memcpy(png.data() + 1, "PNG", 3);
    wxMemoryInputStream pngStream(png.data(), png.size());
    // The stream constructor with the PNG type decodes the pixels as they are stored and does not
    // unscramble them; that step belongs to the \".qgf\" route.
    kwxBitmap raw(pngStream, wxBITMAP_TYPE_PNG);
    kwxBitmap plain(image);
    ASSERT_EQ(raw.GetSize(), plain.GetSize());
    EXPECT_FALSE(samePixels(raw, plain));
    EXPECT_EQ(px(raw, 1, 1)[0], px(plain, 1, 1)[0]); // alpha is not scrambled

    // A path without a '.' is compared whole: the relative path "qgf" takes
    // the ".qgf" route, a longer path ending in "qgf" does not.
    writeBytes(dir / "qgf", bytes);
    // The working directory belongs to the whole process. It is put back straight after the load
    // and before the checks, so a failed check cannot leave later tests in this folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    kwxBitmap whole(wxString("qgf"), wxBITMAP_TYPE_ANY);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(samePixels(whole, plain));
    kwxBitmap longer(wxPath(dir / "qgf"), wxBITMAP_TYPE_ANY);
    // Same bytes and same file as the load before; just the way the path is spelled differs.
    EXPECT_EQ(longer.GetWidth(), 0);
    // The same bytes under a ".png" name are not a PNG.
    writeBytes(dir / "notqgf.png", bytes);
    kwxBitmap png2(wxPath(dir / "notqgf.png"), wxBITMAP_TYPE_ANY);
    EXPECT_EQ(png2.GetWidth(), 0);
}

TEST(kwxBitmapLoad, ScramblingStepIsItsOwnInverseForEveryColour)
{
    // The steps sample 52 x 86 x 37 = 165,464 colours rather than all 16.7 million. Red and green
    // reach both 0 and 255, blue stops at 252.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                // Both steps change their arguments in place, so they work on copies and the loop
                // counters keep the original colour for the comparison.
                unsigned char R = static_cast<unsigned char>(r), G = static_cast<unsigned char>(g), B = static_cast<unsigned char>(b);
                kwxQgfScramble(R, G, B);
                kwxQgfUnscramble(R, G, B);
                // ASSERT ends the test at the first colour that does not come back, instead of
                // printing a failure for thousands of them.
                ASSERT_EQ((Argb{0, R, G, B}), (Argb{0, r, g, b}));
            }
}

TEST(kwxBitmapLoad, QgfStreamRestoresTheSignatureOnEveryReadAtItsPosition)
{
    const auto dir = testFolder("stream");
    // The letters QGF stand twice, at bytes 1 to 3 and again at 11 to 13, so a search and replace
    // over the data would be caught: the second group must stay.
    std::vector<unsigned char> bytes = {0x89, 'Q', 'G', 'F', 0x0D, 0x0A, 0x1A, 0x0A, 'x', 'y', 'z', 'Q', 'G', 'F'};
    writeBytes(dir / "s.qgf", bytes);
    auto* file = new wxFile(wxPath(dir / "s.qgf"));
    kwxPngToQgfStreamer stream(file);
    ASSERT_TRUE(stream.IsOk());
    EXPECT_TRUE(stream.IsSeekable());
    EXPECT_EQ(stream.GetLength(), 14);
    unsigned char buf[16] = {};
    stream.Read(buf, 14);
    EXPECT_EQ(stream.LastRead(), 14u);
    EXPECT_EQ(std::string(buf + 1, buf + 4), "PNG");
    EXPECT_EQ(std::string(buf + 11, buf + 14), "QGF"); // only bytes 1 to 3
    // After seeking back to 0, again.
    EXPECT_EQ(stream.SeekI(0), 0);
    // Clears the letters left by the first read; without this the check would pass even if the
    // second read stored nothing.
    std::memset(buf, 0, sizeof buf);
    stream.Read(buf, 4);
    EXPECT_EQ(std::string(buf + 1, buf + 4), "PNG");
    // A read that starts after the signature passes bytes unchanged.
    stream.SeekI(8);
    stream.Read(buf, 6);
    EXPECT_EQ(std::string(buf, buf + 6), "xyzQGF");
    // Short reads: the signature is restored by position, whatever the split.
    stream.SeekI(0);
    // Splits the signature between two reads: bytes 0 and 1 here, then 2 to 4. The P comes from
    // the first, N and G from the second, followed by the unchanged 0x0D.
    stream.Read(buf, 2);
    EXPECT_EQ(buf[1], 'P');
    stream.Read(buf, 3);
    EXPECT_EQ(std::string(buf, buf + 2), "NG");
    EXPECT_EQ(buf[2], 0x0D);
    // At the end: end of stream.
    stream.SeekI(14);
    stream.Read(buf, 4);
    EXPECT_EQ(stream.LastRead(), 0u);
    EXPECT_TRUE(stream.Eof());

    // A wxFile that was never opened: the stream must report a read error from the start, before
    // anything is read.
    kwxPngToQgfStreamer missing(new wxFile);
    EXPECT_FALSE(missing.IsOk());
    EXPECT_EQ(missing.GetLastError(), wxSTREAM_READ_ERROR);
}

TEST(kwxBitmapLoad, BadFilesGiveAnEmptyRasterAndALogLine)
{
    const auto dir = testFolder("bad");
    const std::vector<unsigned char> good = pngBytes(sampleImage());
    writeBytes(dir / "text.png", std::vector<unsigned char>{'h', 'e', 'l', 'l', 'o', '\n'});
    writeBytes(dir / "truncated.png", std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
    // A header claiming 100000 x 100000 pixels (and one just over the limit).
    auto claim = [&](unsigned w, unsigned h) {
        // In a PNG the 8-byte signature, 4-byte length and 4-byte type put the width at offset 16
        // and the height at 20, high byte first. 100000 is 0x000186A0 and is stored as 00 01 86
        // A0.
        std::vector<unsigned char> v = good;
        for (int i = 0; i < 4; ++i) {
            v[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
            v[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
        }
        return v;
    };
    writeBytes(dir / "huge.png", claim(100000, 100000));
    // 8193 x 8192 is 67,117,056 pixels, one column of 8192 more than the largest raster that can
    // be created.
    writeBytes(dir / "over.png", claim(8193, 8192));
    writeBytes(dir / "empty.png", {});
    std::vector<unsigned char> qgfTruncated;
    ASSERT_TRUE(kvnQgfEncode(sampleImage(), qgfTruncated));
    // The signature and header chunk of such a file take 33 bytes (8 + 8 + 13 + 4), so 30 bytes
    // end inside the header's CRC, before any image data.
    qgfTruncated.resize(30);
    writeBytes(dir / "truncated.qgf", qgfTruncated);

    // The two missing names are not written above: a file that cannot be opened must end like a
    // damaged one, with the same log line.
    const char* names[] = {"text.png", "truncated.png", "huge.png", "over.png", "empty.png", "missing.png",
                           "missing.qgf", "truncated.qgf"};
    for (const char* name : names) {
        ulxLogCapture log;
        kwxBitmap b(wxPath(dir / name), wxBITMAP_TYPE_ANY);
        EXPECT_EQ(b.GetWidth(), 0) << name;
        EXPECT_EQ(b.GetHeight(), 0) << name;
        EXPECT_FALSE(b.Ok()) << name;
        // Two spaces stand before \"Failed\", against one before the size in the success line; the
        // comparison is on exact text.
        const std::string line = "Image " + pathText(dir / name) + ":  Failed loading.";
        EXPECT_TRUE(log.contains(line.c_str(), ULX_LOG_VERBOSE)) << line;
        // Still safe to draw on.
        b.fillBox(*wxRED, 0, 0, 3, 3, -1, -1, -1, -1);
        b.drawLine(0, 0, 10, 10, *wxRED, 1);
    }
    {
        ulxLogCapture log;
        // The memory stream reads straight from the caller's bytes, so the vector has to outlive
        // it. A third of the file leaves the image incomplete, and without a path the log line
        // says \"Image stream\".
        wxMemoryInputStream s(good.data(), good.size() / 3);
        kwxBitmap b(s, wxBITMAP_TYPE_PNG);
        EXPECT_EQ(b.GetWidth(), 0);
        EXPECT_TRUE(log.contains("Image stream:  Failed loading.", ULX_LOG_VERBOSE));
    }
    {
        ulxLogCapture log;
        wxMemoryInputStream s(good.data(), good.size());
        kwxBitmap b(s, wxBITMAP_TYPE_PNG);
        EXPECT_EQ(b.GetSize(), wxSize(4, 3));
        EXPECT_TRUE(log.contains("Image stream: 4 x 3 pixels. Loaded ok.", ULX_LOG_VERBOSE));
    }
}

TEST(kwxBitmapCache, OneBitmapPerPathWithoutCaseDeletedAtTheLastUnload)
{
    ensureHandlers();
    const auto dir = testFolder("cache");
    std::filesystem::create_directories(dir / "skins");
    ASSERT_TRUE(sampleImage().SaveFile(wxPath(dir / "skins" / "knob.png"), wxBITMAP_TYPE_PNG));
    // Counts are compared with this starting value, so bitmaps still held elsewhere in the process
    // do not disturb the test.
    const int before = kwxSharedBitmapCount();
    ulxLogCapture log;
    kwxBitmap* first = kwxLoadBitmap(wxPath(dir / "skins" / "knob.png"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(log.contains("Loading new shared bitmap", ULX_LOG_STATUS));
    EXPECT_TRUE(log.contains("Loaded shared bitmap", ULX_LOG_STATUS));
    // No file with this spelling is written, so on a case-sensitive file system the hit can come
    // just from the cache's own comparison, not from the disk.
    kwxBitmap* second = kwxLoadBitmap(wxPath(dir / "skins" / "Knob.PNG"));
    EXPECT_EQ(second, first);
    EXPECT_TRUE(log.contains("Incremented shared bitmap", ULX_LOG_STATUS));
    // Two loads need two unloads: the first unload brings the count to 1 and leaves the bitmap
    // usable, the second deletes it.
    EXPECT_EQ(kwxSharedBitmapUsers(first), 2);
    EXPECT_EQ(kwxSharedBitmapCount(), before + 1);

    kwxUnloadBitmap(first);
    EXPECT_TRUE(log.contains("Decremented shared bitmap", ULX_LOG_STATUS));
    EXPECT_EQ(kwxSharedBitmapUsers(first), 1);
    EXPECT_FALSE(log.contains("Deleted shared bitmap"));
    kwxUnloadBitmap(first);
    EXPECT_TRUE(log.contains("Deleted shared bitmap", ULX_LOG_STATUS));
    EXPECT_EQ(kwxSharedBitmapCount(), before);
    EXPECT_FALSE(log.contains("Unknown shared bitmap"));
    kwxUnloadBitmap(first); // gone now: only logged
    EXPECT_TRUE(log.contains("Unknown shared bitmap", ULX_LOG_ERROR));
    // Unloading null has to be accepted, so a control whose bitmap did not load can release it
    // without a test of its own.
    kwxUnloadBitmap(nullptr);

    // Loading again after the last unload reads the file anew.
    kwxBitmap* again = kwxLoadBitmap(wxPath(dir / "skins" / "knob.png"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(kwxSharedBitmapUsers(again), 1);
    kwxUnloadBitmap(again);

    // A path that does not load makes no entry.
    log.clear();
    // A failed load returns null, not an empty raster, and the count below shows that it is not a
    // shared bitmap to unload.
    EXPECT_EQ(kwxLoadBitmap(wxPath(dir / "skins" / "none.png")), nullptr);
    EXPECT_TRUE(log.contains("Loading of shared bitmap failed", ULX_LOG_ERROR));
    EXPECT_EQ(kwxSharedBitmapCount(), before);

    // A bitmap the cache never held is left alone.
    kwxBitmap own(2, 2);
    log.clear();
    kwxUnloadBitmap(&own);
    EXPECT_TRUE(log.contains("Unknown shared bitmap", ULX_LOG_ERROR));
    // This raster lives on the stack, so the cache must recognise a pointer it did not hand out
    // and not delete it.
    EXPECT_TRUE(own.Ok());
}

// Headers that claim impossible or merely enormous rasters are refused before
// anything is decoded, whatever route the file takes.
TEST(kwxBitmapLoad, OversizedHeadersAreRefusedBeforeDecoding)
{
    const auto dir = testFolder("oversized");
    // The strip of 56 x 917,512 is 51,380,672 pixels, fewer than the 67,108,864 of an allowed 8192
    // x 8192 raster, so its length is what has it refused. The 8193 x 8192 case is the other way
    // round: its area is what exceeds the limit.
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool tooLarge;
    } cases[] = {
        {"max-by-max.png", kwxpng::claiming(4294967295u, 4294967295u), true},
        {"tall-strip.png", kwxpng::blankStrip(56, 917512), true},
        {"one-too-wide.png", kwxpng::claiming(KWX_BITMAP_MAX_SIDE + 1, 1), true},
        {"one-too-tall.png", kwxpng::claiming(1, KWX_BITMAP_MAX_SIDE + 1), true},
        {"over-area.png", kwxpng::claiming(8193, 8192), true},
        {"longest-side.png", kwxpng::claiming(KWX_BITMAP_MAX_SIDE, 2), false},
        {"filmstrip.png", kwxpng::claiming(66, 4224), false},
    };
    // 8 bytes of signature, 25 of header chunk (12 + 13) and 12 of end chunk.
    EXPECT_EQ(cases[0].bytes.size(), 45u);
    for (const auto& c : cases) {
        EXPECT_EQ(kwxImageHeaderClaimsTooMuch(c.bytes.data(), c.bytes.size()), c.tooLarge) << c.name;
        // The two accepted headers carry no image data and could not load anyway, so for them just
        // the header check is asked.
        if (!c.tooLarge)
            continue;
        // Each refused file goes through three routes: the bitmap from a path, the bitmap from a
        // stream and the plain image loader.
        writeBytes(dir / c.name, c.bytes);
        kwxBitmap b(wxPath(dir / c.name), wxBITMAP_TYPE_ANY);
        EXPECT_FALSE(b.Ok()) << c.name;
        EXPECT_EQ(b.GetSize(), wxSize(0, 0)) << c.name;
        wxMemoryInputStream s(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(kwxBitmap(s, wxBITMAP_TYPE_PNG).Ok()) << c.name;
        wxImage image;
        EXPECT_FALSE(kwxLoadImageFile(image, wxPath(dir / c.name))) << c.name;
        EXPECT_FALSE(image.IsOk()) << c.name;
    }
}

// A skin image that does not load is remembered like one that does: the
// next control naming it gets null at once, without reading or decoding the
// file again, until the file changes.
TEST(kwxBitmapCache, AFailedLoadIsRememberedUntilTheFileChanges)
{
    ensureHandlers();
    const auto dir = testFolder("cachefail");
    const std::string name = "skins-strip.png";
    writeBytes(dir / name, kwxpng::blankStrip(56, 917512));
    const std::string damaged = "damaged.png";
    const std::vector<unsigned char> good = pngBytes(sampleImage());
    // 33 of the 40 bytes are the signature and a complete header claiming 4 x 3 pixels, so the
    // size is acceptable and the failure comes from what is cut off after it.
    writeBytes(dir / damaged, std::vector<unsigned char>(good.begin(), good.begin() + 40));
    const int before = kwxSharedBitmapCount();
    // Three kinds of failure that must all be remembered: refused for its size, damaged, and not
    // there at all.
    for (const std::string& file : {name, damaged, std::string("missing.png")}) {
        const wxString path = wxPath(dir / file);
        ulxLogCapture log;
        EXPECT_EQ(kwxLoadBitmap(path), nullptr) << file;
        EXPECT_TRUE(log.contains("Loading new shared bitmap", ULX_LOG_STATUS)) << file;
        // Drops the lines of the first, real attempt, so the checks below see just what the
        // repeated requests logged.
        log.clear();
        EXPECT_EQ(kwxLoadBitmap(path), nullptr) << file;
        // The remembered failure is found without regard to case, as a loaded bitmap is.
        EXPECT_EQ(kwxLoadBitmap(path.Upper()), nullptr) << file;
        EXPECT_TRUE(log.contains("Loading of shared bitmap failed", ULX_LOG_ERROR)) << file;
        EXPECT_FALSE(log.contains("Loading new shared bitmap")) << file << ": loaded again";
        EXPECT_FALSE(log.contains("Failed loading.")) << file << ": decoded again";
        EXPECT_EQ(kwxSharedBitmapCount(), before) << file;
    }
    // Written anew (or created), the file is loaded again.
    for (const std::string& file : {name, std::string("missing.png")}) {
        writeBytes(dir / file, good);
        kwxBitmap* loaded = kwxLoadBitmap(wxPath(dir / file));
        ASSERT_NE(loaded, nullptr) << file;
        EXPECT_EQ(loaded->GetSize(), wxSize(4, 3));
        kwxUnloadBitmap(loaded);
    }
    EXPECT_EQ(kwxSharedBitmapCount(), before);
}

// A skin file loaded before is known again by its stamp (size, times,
// inode) instead of being read whole; a file written again, however soon,
// always gives its new pixels.
TEST(kwxBitmapCache, AFileWrittenAgainGivesItsNewPixels)
{
    ensureHandlers();
    const auto dir = testFolder("rewritten");
    wxImage light(4, 3), dark(4, 3);
    light.SetRGB(wxRect(0, 0, 4, 3), 200, 200, 200);
    dark.SetRGB(wxRect(0, 0, 4, 3), 100, 100, 100);
    const std::vector<unsigned char> lightBytes = pngBytes(light), darkBytes = pngBytes(dark);
    // The same length: written in place, only the times tell the files apart.
    ASSERT_EQ(lightBytes.size(), darkBytes.size());
    const auto path = dir / "face.png";
    // Loads the file afresh on each call and returns one colour byte of the first pixel, or -1 if
    // the load failed. The images are grey, so red, green and blue hold the same number and it
    // does not matter which of them is read.
    const auto shade = [&] {
        kwxBitmap b(wxPath(path), wxBITMAP_TYPE_ANY);
        return b.Ok() && b.GetWidth() == 4 ? static_cast<int>(b.rawPixels()[1]) : -1;
    };
    writeBytes(path, lightBytes);
    EXPECT_EQ(shade(), 200);
    writeBytes(path, darkBytes); // within the same tick of the file times
    EXPECT_EQ(shade(), 100);
    // A file a few seconds old is known by its stamp from its next load on;
    // this wait is that age, the behaviour under test.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // Twice on purpose: the first load after the wait may still read the file, the second is the
    // one that can be answered from the stamp. Both must give the same shade.
    EXPECT_EQ(shade(), 100);
    EXPECT_EQ(shade(), 100);
    // Now the file is known by its stamp, and the size and inode stay as they were, so the rewrite
    // has to be noticed by the times.
    writeBytes(path, lightBytes);
    EXPECT_EQ(shade(), 200);
    // Replaced by another file of the same length.
    writeBytes(dir / "other.png", darkBytes);
    // The rename puts a different inode of equal size at the path, so this covers replacement as
    // opposed to writing in place.
    std::filesystem::rename(dir / "other.png", path);
    EXPECT_EQ(shade(), 100);
    // Gone: nothing is remembered for it.
    std::filesystem::remove(path);
    EXPECT_EQ(shade(), -1);
}

TEST(kwxBitmapLoad, AFifoIsRefusedWithoutBlocking)
{
    const auto dir = testFolder("fifo");
    for (const char* name : {"knob.png", "knob.qgf"}) {
        const std::string fifo = (dir / name).string();
        ASSERT_TRUE(kwxtest::makeFifo(fifo));
        // Opening a FIFO for reading normally waits until a writer appears, so a load that simply
        // opened the path would hang. Both extensions are tried because \".qgf\" files take a
        // route of their own.
        EXPECT_FALSE(kwxtest::runBesideFifo(fifo, [&] { return kwxBitmap(wxPath(dir / name), wxBITMAP_TYPE_ANY).Ok(); }))
            << name;
        EXPECT_EQ(kwxtest::runBesideFifo(fifo, [&] { return kwxLoadBitmap(wxPath(dir / name)); }), nullptr) << name;
        wxImage image;
        EXPECT_FALSE(kwxtest::runBesideFifo(fifo, [&] { return kwxLoadImageFile(image, wxPath(dir / name)); }))
            << name;
    }
}

// PNGs whose IDAT length field claims far more than the file holds. The
// decoder would read on past the end of the file for every byte claimed; the
// load must end at once, the same failure as any damaged file.
TEST(kwxBitmapLoad, ChunksLongerThanTheFileAreRefused)
{
    const auto dir = testFolder("lying");
    // The claimed lengths stay below 2^31, the most a PNG chunk may have, so they are legal
    // numbers by themselves. They are wrong just against the file: the second claims over 512 MiB
    // in a file of 546 bytes.
    const struct
    {
        const char* name;
        std::uint32_t width, height, claimed;
        std::size_t bytes;
    } cases[] = {
        {"strip-2g.png", 56, 3584, 2091917312u, 5707},
        {"small-512m.png", 40, 50, 536873395u, 546},
        {"square-256m.png", 64, 64, 268435644u, 724},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = kwxpng::lyingIdat(c.width, c.height, c.claimed, c.bytes);
        // The builder pads with a text chunk but cannot shrink a file, so if the compressed rows
        // came out larger than planned the size would be off. This check stops the test then,
        // before it draws conclusions from another file.
        ASSERT_EQ(bytes.size(), c.bytes) << c.name;
        EXPECT_TRUE(kwxImageClaimsMoreThanItHolds(bytes.data(), bytes.size())) << c.name;
        writeBytes(dir / c.name, bytes);
        {
            ulxLogCapture log;
            kwxBitmap b(wxPath(dir / c.name), wxBITMAP_TYPE_ANY);
            EXPECT_FALSE(b.Ok()) << c.name;
            EXPECT_EQ(b.GetSize(), wxSize(0, 0)) << c.name;
            const std::string line = "Image " + pathText(dir / c.name) + ":  Failed loading.";
            EXPECT_TRUE(log.contains(line.c_str(), ULX_LOG_VERBOSE)) << line;
        }
        wxMemoryInputStream s(bytes.data(), bytes.size());
        EXPECT_FALSE(kwxBitmap(s, wxBITMAP_TYPE_PNG).Ok()) << c.name;
        wxImage image;
        EXPECT_FALSE(kwxLoadImageFile(image, wxPath(dir / c.name))) << c.name;
        EXPECT_FALSE(image.IsOk()) << c.name;
    }
}

// Image data must end where the raster does: more (however much it inflates
// to) or less is refused before decoding.
// A 40 x 50 RGBA raster takes 50 x 161 = 8,050 bytes; interlaced, its seven
// passes take 147 + 147 + 246 + 533 + 972 + 2,025 + 4,025 = 8,095.
TEST(kwxBitmapLoad, ImageDataThatOverflowsTheRasterIsRefused)
{
    const auto dir = testFolder("overflow");
    // The 8,050 bytes of \"short-interlaced\" are right for the plain layout but 45 too few for
    // the 8,095 of the interlaced one, so the expected size must follow the interlace flag. In
    // \"no-end\" the data is exact and just the closing chunk is absent, which is refused as well.
    const struct
    {
        const char* name;
        bool interlaced;
        std::size_t rawBytes;
        bool withEnd;
        bool claimsTooMuch;
        bool loads;
    } cases[] = {
        {"exact.png", false, 8050, true, false, true},
        {"exact-interlaced.png", true, 8095, true, false, true},
        {"one-over.png", false, 8051, true, true, false},
        {"one-over-interlaced.png", true, 8096, true, true, false},
        {"64-mb.png", false, 64u << 20, true, true, false},
        {"short.png", false, 8049, true, true, false},
        {"short-interlaced.png", true, 8050, true, true, false},
        {"no-end.png", false, 8050, false, true, false},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = kwxpng::inflatingTo(40, 50, c.interlaced, c.rawBytes, c.withEnd);
        EXPECT_EQ(kwxImageClaimsMoreThanItHolds(bytes.data(), bytes.size()), c.claimsTooMuch) << c.name;
        writeBytes(dir / c.name, bytes);
        kwxBitmap b(wxPath(dir / c.name), wxBITMAP_TYPE_ANY);
        EXPECT_EQ(b.Ok(), c.loads) << c.name;
        // A refused file must leave 0 x 0, not a 40 x 50 raster that was allocated and never
        // filled.
        EXPECT_EQ(b.GetSize(), c.loads ? wxSize(40, 50) : wxSize(0, 0)) << c.name;
    }
}

namespace {

std::vector<unsigned char> jpegBytes(const wxImage& image)
{
    ensureHandlers();
    // The quality option has to be set on the image that is saved, and the argument is const, so a
    // copy carries it.
    wxImage copy = image;
    copy.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    wxMemoryOutputStream s;
    EXPECT_TRUE(copy.SaveFile(s, wxBITMAP_TYPE_JPEG));
    std::vector<unsigned char> bytes(s.GetSize());
    s.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The same JPEG with its frame header claiming width x height.
std::vector<unsigned char> jpegClaiming(std::vector<unsigned char> bytes, unsigned width, unsigned height)
{
    // Starts behind the 2-byte start marker and goes from segment to segment. The bound keeps
    // offsets up to i + 8, the last one written below, inside the data.
    for (std::size_t i = 2; i + 9 < bytes.size();) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // After the marker (2 bytes), the length (2) and the sample precision (1) come the
            // height and then the width, each 2 bytes, high byte first. A width of 4096 is written
            // as 10 00.
            bytes[i + 5] = static_cast<unsigned char>(height >> 8);
            bytes[i + 6] = static_cast<unsigned char>(height);
            bytes[i + 7] = static_cast<unsigned char>(width >> 8);
            bytes[i + 8] = static_cast<unsigned char>(width);
            return bytes;
        }
        // The length counts its own two bytes but not the marker, hence the extra 2: length bytes
        // 00 10 mean 16, and the next segment starts 18 bytes on.
        i += 2 + ((std::size_t(bytes[i + 2]) << 8) | bytes[i + 3]);
    }
    // Reached when no baseline frame header (FF C0) was met; the test is marked as failed and the
    // bytes go back unchanged.
    ADD_FAILURE() << "no frame header";
    return bytes;
}

} // namespace

// A JPEG whose frame header claims a raster its data could not code (more
// than 512 pixels a byte) is refused before decoding: the decoder would make
// up every missing pixel. Real images, even of one flat colour, are far below.
TEST(kwxBitmapLoad, JpegRasterLargerThanItsDataCouldCodeIsRefused)
{
    const auto dir = testFolder("jpegclaims");
    wxImage flat(1024, 1024, false);
    flat.SetRGB(wxRect(0, 0, 1024, 1024), 90, 120, 150);
    // Enlarged from 4 x 3 to 64 x 48, so the JPEG has several blocks of varied colour, in contrast
    // to the flat image.
    const std::vector<unsigned char> sample = jpegBytes(sampleImage().Scale(64, 48));
    const std::vector<unsigned char> plain = jpegBytes(flat);
    // At 512 pixels a byte, 4096 x 1024 would need 8,192 bytes of data and 8192 x 8192 would need
    // 131,072, more than these small files hold. The genuine flat image needs 2,048 bytes for its
    // 1024 x 1024 pixels and is the closest to the limit from below.
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool claimsTooMuch;
        wxSize loaded;
    } cases[] = {
        {"sample.jpg", sample, false, wxSize(64, 48)},
        {"flat.jpg", plain, false, wxSize(1024, 1024)},
        {"sample-wide.jpg", jpegClaiming(sample, 4096, 1024), true, wxSize(0, 0)},
        {"sample-tall.jpg", jpegClaiming(sample, 64, 65535), true, wxSize(0, 0)},
        {"flat-huge.jpg", jpegClaiming(plain, 8192, 8192), true, wxSize(0, 0)},
    };
    for (const auto& c : cases) {
        // The file size is printed on failure because the verdict depends on the ratio of pixels
        // to bytes, which can shift with the JPEG encoder.
        EXPECT_EQ(kwxImageClaimsMoreThanItHolds(c.bytes.data(), c.bytes.size()), c.claimsTooMuch)
            << c.name << ", " << c.bytes.size() << " bytes";
        writeBytes(dir / c.name, c.bytes);
        ulxLogCapture log;
        kwxBitmap b(wxPath(dir / c.name), wxBITMAP_TYPE_ANY);
        EXPECT_EQ(b.GetSize(), c.loaded) << c.name;
        if (!c.claimsTooMuch)
            continue;
        const std::string line = "Image " + pathText(dir / c.name) + ":  Failed loading.";
        EXPECT_TRUE(log.contains(line.c_str(), ULX_LOG_VERBOSE)) << line;
        wxImage image;
        EXPECT_FALSE(kwxLoadImageFile(image, wxPath(dir / c.name))) << c.name;
    }
}

namespace {

// Bytes this process has read through read calls so far.
long long bytesReadSoFar()
{
    // Linux lists this as lines of a name with a colon and a number, which the loop reads in
    // pairs. The rchar figure also counts reads served from memory, so cached file data cannot
    // hide a read. -1 means the figure was not found.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

} // namespace

// A sparse skin image of 2 GiB (no data on disk) is refused like a FIFO or a
// device: at once, without reading it, and with the same log lines.
TEST(kwxBitmapLoad, ASparse2GiBFileIsRefusedUnreadLikeAFifoOrADevice)
{
    const auto dir = testFolder("sparse");
    for (const std::string extension : {".png", ".qgf"}) {
        const std::string sparse = (dir / ("sparse" + extension)).string();
        const std::string fifo = (dir / ("fifo" + extension)).string();
        ASSERT_TRUE(kwxtest::makeFifo(fifo));
        std::filesystem::remove(sparse);
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Extends the empty file without writing to it. 2^31 bytes is also one more than a 32-bit
        // signed int can hold, so the size must be handled in a wider type.
        ASSERT_EQ(::ftruncate(fd, 2LL << 30), 0);
        ::close(fd);
        std::vector<std::vector<std::string>> lines;
        // The order matters: the sparse file is entry 0 of the collected lines, the FIFO 1 and the
        // device 2, as the comparisons after the loop expect.
        for (const std::string& path : {sparse, fifo, std::string("/dev/zero")}) {
            const wxString wxpath = wxString::FromUTF8(path);
            const long long before = bytesReadSoFar();
            ulxLogCapture log;
            // All three paths run beside the FIFO helper, not just the FIFO itself, so the loads
            // are made under the same conditions.
            EXPECT_FALSE(kwxtest::runBesideFifo(fifo, [&] { return kwxBitmap(wxpath, wxBITMAP_TYPE_ANY).Ok(); }))
                << path;
            std::vector<std::string> seen;
            for (const auto& e : log.entries()) {
                std::string m = e.message;
                // The path is swapped for a fixed word, as it is the one part of a message that
                // should differ between the three files.
                if (const auto at = m.find(path); at != std::string::npos)
                    m.replace(at, path.size(), "<path>");
                seen.push_back(std::to_string(e.type) + " " + m);
            }
            // Collected before the log is cleared, so just the lines of the bitmap constructor are
            // compared, not those of the cache or the image loader.
            lines.push_back(seen);
            log.clear();
            EXPECT_EQ(kwxtest::runBesideFifo(fifo, [&] { return kwxLoadBitmap(wxpath); }), nullptr) << path;
            EXPECT_TRUE(log.contains("Loading of shared bitmap failed", ULX_LOG_ERROR)) << path;
            wxImage image;
            EXPECT_FALSE(kwxtest::runBesideFifo(fifo, [&] { return kwxLoadImageFile(image, wxpath); })) << path;
            // Covers all three loads together. 1 MiB leaves room for small unrelated reads, such
            // as the one of the counter itself, and is still far below the 2 GiB of the file.
            EXPECT_LT(bytesReadSoFar() - before, 1 << 20) << path << " was read";
        }
        // Without this, three loads that logged nothing would count as equal.
        EXPECT_FALSE(lines[0].empty()) << extension;
        EXPECT_EQ(lines[0], lines[1]) << extension;
        EXPECT_EQ(lines[0], lines[2]) << extension;
        std::filesystem::remove(sparse);
    }
}
