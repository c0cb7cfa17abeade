#pragma once
// PNG files built byte by byte for the loader's size guards: a bare header
// claiming any size, and a real, tiny file of a long one-bit strip that
// inflates to tens of megabytes.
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

} // namespace kwxpng
