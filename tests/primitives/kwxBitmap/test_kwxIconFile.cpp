// Window icon files read as skin images are: an icon directory whose images
// are icons (at most 256 pixels a side) gives its icons; anything else, above
// all a few kilobytes claiming a raster far larger than an X pixmap can be,
// gives none and costs next to nothing. Needs the toolkit's GUI (icons are
// toolkit bitmaps).
#include "kwxBitmap.h"

#include "kwxBitmapGuiFixture.h"
#include "kwxBitmapTestSupport.h"
#include "kwxPngFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void le16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void le32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A 32-bit device-independent bitmap as an icon holds it: the header (the
// height counts the colour and the mask rows), opaque grey rows bottom up,
// then the mask rows (all 0: shown).
Bytes dibIcon(std::uint32_t width, std::uint32_t height)
{
    Bytes b;
    le32(b, 40);
    le32(b, width);
    le32(b, 2 * height);
    le16(b, 1);
    le16(b, 32);
    for (int i = 0; i < 6; ++i)
        le32(b, 0);
    for (std::uint32_t i = 0; i < width * height; ++i)
        b.insert(b.end(), {0x80, 0x80, 0x80, 0xFF});
    const std::uint32_t maskRow = (width + 31) / 32 * 4;
    b.insert(b.end(), static_cast<std::size_t>(maskRow) * height, 0);
    return b;
}

// An icon directory of the images, with the sizes the directory says (256
// is written as 0, as the format has it).
Bytes iconFile(const std::vector<std::pair<unsigned, Bytes>>& images)
{
    Bytes b;
    le16(b, 0);
    le16(b, 1);
    le16(b, static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const auto& [side, image] : images) {
        b.push_back(static_cast<unsigned char>(side & 255));
        b.push_back(static_cast<unsigned char>(side & 255));
        b.push_back(0);
        b.push_back(0);
        le16(b, 1);
        le16(b, 32);
        le32(b, static_cast<std::uint32_t>(image.size()));
        le32(b, offset);
        offset += static_cast<std::uint32_t>(image.size());
    }
    for (const auto& entry : images)
        b.insert(b.end(), entry.second.begin(), entry.second.end());
    return b;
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

} // namespace

using IconFileGui = BitmapGui;

TEST_F(IconFileGui, OnlyIconsOfAnIconsSizeAreRead)
{
    const auto dir = testFolder("icons");
    Bytes outside = iconFile({{32, dibIcon(32, 32)}});
    outside[6 + 12] = 0xFF; // the image's offset, far past the end
    const struct
    {
        const char* name;
        Bytes bytes;
        std::vector<int> sides;
    } cases[] = {
        {"two-dib.ico", iconFile({{48, dibIcon(48, 48)}, {32, dibIcon(32, 32)}}), {48, 32}},
        {"png-48.ico", iconFile({{48, kwxpng::zeros(48, 48, 8, 6)}}), {48}},
        {"png-256.ico", iconFile({{256, kwxpng::zeros(256, 256, 8, 6)}}), {256}},
        {"png-strip.ico", iconFile({{0, kwxpng::zeros(65535, 1024, 1, 3)}}), {}},
        {"png-wide.ico", iconFile({{0, kwxpng::zeros(40000, 4, 8, 6)}}), {}},
        {"png-257.ico", iconFile({{0, kwxpng::zeros(257, 16, 8, 6)}}), {}},
        {"dib-wide.ico", iconFile({{0, dibIcon(40000, 1)}}), {}},
        {"one-good-one-wide.ico", iconFile({{32, dibIcon(32, 32)}, {0, kwxpng::zeros(40000, 4, 8, 6)}}), {}},
        {"outside.ico", outside, {}},
        {"a-png.ico", kwxpng::zeros(48, 48, 8, 6), {}},
        {"empty.ico", {}, {}},
    };
    EXPECT_LT(cases[3].bytes.size(), 9u * 1024);
    for (const auto& c : cases) {
        {
            std::ofstream out(dir / c.name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKb("VmRSS:");
        const wxIconBundle icons = kwxLoadIconFile(wxString::FromUTF8((dir / c.name).string()));
        EXPECT_LT(statusKb("VmHWM:") - before, 64 * 1024) << c.name;
        ASSERT_EQ(icons.GetIconCount(), c.sides.size()) << c.name;
        for (std::size_t i = 0; i < c.sides.size(); ++i) {
            const wxIcon icon = icons.GetIconByIndex(i);
            EXPECT_EQ(icon.GetWidth(), c.sides[i]) << c.name;
            EXPECT_EQ(icon.GetHeight(), c.sides[i]) << c.name;
        }
    }
    EXPECT_TRUE(kwxLoadIconFile(wxString::FromUTF8((dir / "missing.ico").string())).IsEmpty());
}
