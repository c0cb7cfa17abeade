#pragma once
// PNG files built byte by byte for the loader's size guards: a bare header
// claiming any size, a real, tiny file of a long one-bit strip that inflates
// to tens of megabytes, valid all-zero images of any kind and size (a few
// hundred bytes for millions of pixels), image data of any inflated size,
// and a file whose IDAT length claims far more than the file holds.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kwxpng {

inline void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<unsigned char>(v >> s));
}

inline void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

inline std::vector<unsigned char> header(std::uint32_t width, std::uint32_t height, unsigned char depth,
                                         unsigned char colourType)
{
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<unsigned char> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    return out;
}

// Signature, header and end: 45 bytes that claim width x height pixels.
inline std::vector<unsigned char> claiming(std::uint32_t width, std::uint32_t height)
{
    std::vector<unsigned char> out = header(width, height, 8, 6);
    chunk(out, "IEND", {});
    return out;
}

// A complete, valid one-bit grey image of width x height, all black: a few
// kilobytes for 56 x 917,512 pixels.
inline std::vector<unsigned char> blankStrip(std::uint32_t width, std::uint32_t height)
{
    std::vector<unsigned char> out = header(width, height, 1, 0);
    const std::size_t row = 1 + (width + 7) / 8;
    std::vector<unsigned char> raw(row * height, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

// The bytes a width x height image of the kind inflates to: per interlace
// pass (Adam7 when interlaced), per row a filter byte and the packed pixels.
inline std::size_t rawBytesOf(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel, bool interlaced)
{
    auto pass = [&](std::size_t w, std::size_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8); };
    if (!interlaced)
        return pass(width, height);
    const unsigned x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
    const unsigned dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    std::size_t total = 0;
    for (int i = 0; i < 7; ++i)
        total += pass((width + dx[i] - 1 - x0[i]) / dx[i], (height + dy[i] - 1 - y0[i]) / dy[i]);
    return total;
}

// A valid width x height image of the given depth and colour type (0 grey,
// 2 RGB, 3 palette of black and white, 4 grey and alpha, 6 RGBA), every row
// of filter 0 and every byte 0, deflated at level 9: all black (transparent
// black with alpha).
inline std::vector<unsigned char> zeros(std::uint32_t width, std::uint32_t height, unsigned char depth,
                                        unsigned char colourType, bool interlaced = false)
{
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<unsigned char> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, static_cast<unsigned char>(interlaced ? 1 : 0)});
    chunk(out, "IHDR", ihdr);
    if (colourType == 3)
        chunk(out, "PLTE", {0, 0, 0, 255, 255, 255});
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::vector<unsigned char> raw(rawBytesOf(width, height, channels * depth, interlaced), 0);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

// A width x height 8-bit RGBA header, interlaced or not, whose one IDAT
// inflates to rawBytes zero bytes (all rows filter 0, transparent black).
inline std::vector<unsigned char> inflatingTo(std::uint32_t width, std::uint32_t height, bool interlaced,
                                              std::size_t rawBytes, bool withEnd = true)
{
    std::vector<unsigned char> out = header(width, height, 8, 6);
    out[8 + 8 + 12] = interlaced ? 1 : 0;
    const std::size_t ihdrCrc = 8 + 8 + 13;
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, out.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        out[ihdrCrc + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    const std::vector<unsigned char> raw(rawBytes, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    chunk(out, "IDAT", packed);
    if (withEnd)
        chunk(out, "IEND", {});
    return out;
}

// A width x height 8-bit RGBA image of soft gradients, compressed, that
// would be valid but for its IDAT length field, which says claimedLength
// bytes; the real data follows it as written (compressed rows, CRC, IEND).
// A text chunk ahead of IDAT brings the file to fileBytes.
inline std::vector<unsigned char> lyingIdat(std::uint32_t width, std::uint32_t height, std::uint32_t claimedLength,
                                            std::size_t fileBytes)
{
    std::vector<unsigned char> out = header(width, height, 8, 6);
    const std::size_t row = 1 + std::size_t(width) * 4;
    std::vector<unsigned char> raw(row * height, 0);
    auto channel = [](std::uint32_t x, std::uint32_t y, int c) {
        const std::uint32_t v[4] = {x * 4, y / 16, 255 - x * 2, 255};
        return static_cast<unsigned char>(v[c]);
    };
    // Rows use the Sub filter: each byte is stored less its left neighbour.
    for (std::uint32_t y = 0; y < height; ++y) {
        raw[y * row] = 1;
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                raw[y * row + 1 + x * 4 + c] =
                    static_cast<unsigned char>(channel(x, y, c) - (x > 0 ? channel(x - 1, y, c) : 0));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    // Signature and IHDR, text chunk, IDAT, IEND.
    const std::size_t fixed = out.size() + 12 + 8 + 12 + packed.size() + 12;
    std::vector<unsigned char> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    if (fileBytes > fixed)
        text.resize(text.size() + fileBytes - fixed, 'x');
    chunk(out, "tEXt", text);
    const std::size_t idat = out.size();
    chunk(out, "IDAT", packed);
    for (int i = 0; i < 4; ++i)
        out[idat + i] = static_cast<unsigned char>(claimedLength >> (24 - 8 * i));
    chunk(out, "IEND", {});
    return out;
}

} // namespace kwxpng
