#pragma once
// Skin image files built byte by byte that stay inside every size bound yet
// cost a decoder far more than their bytes: GIFs (a kind no skin ships; one
// whose code size overruns the toolkit decoder's tables, ones whose frames
// are each the largest raster), a progressive JPEG of one scan repeated over
// a large raster, a tiny PNG whose text chunks each inflate past 8 MB, and
// arithmetic-coded JPEGs (a real one, and one of a large raster whose few
// bytes of scan data are padded out with comments).
#include "kwxPngFixtures.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

// After <cstdio>: the library's header needs FILE.
#include <jpeglib.h>

namespace kwxbomb {

using Bytes = std::vector<unsigned char>;

inline void le16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// Codes packed least significant bit first, as GIF's LZW stores them.
class GifBits
{
public:
    void put(unsigned code, unsigned width)
    {
        m_acc |= static_cast<std::uint64_t>(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_bytes.push_back(static_cast<unsigned char>(m_acc));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    Bytes finish()
    {
        if (m_bits > 0)
            m_bytes.push_back(static_cast<unsigned char>(m_acc));
        m_acc = 0;
        m_bits = 0;
        return std::move(m_bytes);
    }

private:
    Bytes m_bytes;
    std::uint64_t m_acc = 0;
    unsigned m_bits = 0;
};

// "GIF89a", the logical screen and a global table of two colours (black, white).
inline Bytes gifHeader(unsigned screenWidth, unsigned screenHeight)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    le16(out, screenWidth);
    le16(out, screenHeight);
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    return out;
}

// An image descriptor at (0, 0), its minimum code size and the code bytes in
// sub-blocks of up to 255, then the block terminator.
inline void gifFrame(Bytes& out, unsigned width, unsigned height, unsigned minCodeSize, const Bytes& codes)
{
    out.push_back(0x2C);
    le16(out, 0);
    le16(out, 0);
    le16(out, width);
    le16(out, height);
    out.push_back(0);
    out.push_back(static_cast<unsigned char>(minCodeSize));
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<unsigned char>(n));
        out.insert(out.end(), codes.begin() + static_cast<long>(at), codes.begin() + static_cast<long>(at + n));
    }
    out.push_back(0);
}

// 64 x 64, LZW minimum code size 12, then 4,200 13-bit codes of 0: 6,884
// bytes. Code sizes above 12 bits do not exist in GIF.
inline Bytes gifOversizedCodes()
{
    GifBits bits;
    for (int i = 0; i < 4200; ++i)
        bits.put(0, 13);
    Bytes out = gifHeader(64, 64);
    gifFrame(out, 64, 64, 12, bits.finish());
    out.push_back(0x3B);
    return out;
}

// The LZW codes of `pixels` pixels of colour 0 (minimum code size 2), as an
// encoder writes them: after each clear the strings grow by one pixel a code
// (1, 2, 3, ... pixels), and the table is cleared when it is full. Worked out
// per code, not per pixel, so billions of pixels take a moment.
inline Bytes gifZeroCodes(unsigned long long pixels)
{
    const unsigned clear = 4, end = 5;
    GifBits bits;
    unsigned width = 3, next = end + 1;
    bool fresh = true;
    unsigned long long length = 1;
    bits.put(clear, width);
    while (pixels > 0) {
        const unsigned long long take = std::min(length, pixels);
        bits.put(take == 1 ? 0u : static_cast<unsigned>(clear + take), width);
        pixels -= take;
        ++length;
        // The decoder's table: an entry for every code but the first after a clear.
        if (!fresh && next < 4096 && ++next == (1u << width) && width < 12)
            ++width;
        fresh = false;
        if (next == 4096 && pixels > 0) {
            bits.put(clear, width);
            width = 3;
            next = end + 1;
            fresh = true;
            length = 1;
        }
    }
    bits.put(end, width);
    return bits.finish();
}

// A screen of screenWidth x screenHeight and `frames` frames of
// frameWidth x frameHeight, each all colour 0.
inline Bytes gifFrames(unsigned screenWidth, unsigned screenHeight, unsigned frameWidth, unsigned frameHeight,
                       unsigned frames)
{
    const Bytes codes = gifZeroCodes(static_cast<unsigned long long>(frameWidth) * frameHeight);
    Bytes out = gifHeader(screenWidth, screenHeight);
    for (unsigned f = 0; f < frames; ++f)
        gifFrame(out, frameWidth, frameHeight, 2, codes);
    out.push_back(0x3B);
    return out;
}

// A width x height progressive JPEG from libjpeg's own progression script
// (grey when components is 1), of one flat grey or of gradients.
inline Bytes progressiveJpeg(unsigned width, unsigned height, int components, bool gradient)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * components);
    while (info.next_scanline < height) {
        const unsigned y = info.next_scanline;
        for (unsigned x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[x * components + c] =
                    static_cast<unsigned char>(gradient ? (x * 3 + y * (c + 1) + 40 * c) & 0xFF : 128);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return out;
}

// Where each scan of a JPEG starts (its tables included: from the end of the
// previous scan or header) and ends (the end of its entropy-coded data), and
// whether it is an AC scan.
struct JpegScan
{
    std::size_t from, to;
    bool ac;
};

inline std::vector<JpegScan> jpegScans(const Bytes& b)
{
    std::vector<JpegScan> scans;
    std::size_t i = 2, unitStart = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF)
            throw std::runtime_error("not a marker");
        const unsigned marker = b[i + 1];
        if (marker == 0xD9)
            break;
        const std::size_t length = (std::size_t(b[i + 2]) << 8) | b[i + 3];
        if (marker == 0xC0 || marker == 0xC2 || marker == 0xDB)
            unitStart = i + 2 + length; // the tables of the first scan follow the frame
        if (marker != 0xDA) {
            i += 2 + length;
            continue;
        }
        const unsigned components = b[i + 4];
        const unsigned ss = b[i + 5 + 2 * components];
        std::size_t j = i + 2 + length;
        while (j + 1 < b.size() && !(b[j] == 0xFF && b[j + 1] != 0 && (b[j + 1] < 0xD0 || b[j + 1] > 0xD7)))
            ++j;
        scans.push_back({unitStart, j, ss > 0});
        unitStart = j;
        i = j;
    }
    return scans;
}

// A progressive JPEG whose last AC scan (its tables and its data) is repeated
// until the file holds acScans AC scans, all of them identical after the first
// few of libjpeg's script; minBytes > 0 repeats it further until the file is
// at least that long.
inline Bytes repeatedAcScans(const Bytes& progressive, unsigned acScans, std::size_t minBytes = 0)
{
    const std::vector<JpegScan> scans = jpegScans(progressive);
    unsigned have = 0;
    const JpegScan* last = nullptr;
    for (const JpegScan& s : scans)
        if (s.ac) {
            ++have;
            last = &s;
        }
    if (last == nullptr)
        throw std::runtime_error("no AC scan");
    const Bytes unit(progressive.begin() + static_cast<long>(last->from), progressive.begin() + static_cast<long>(last->to));
    Bytes out(progressive.begin(), progressive.begin() + static_cast<long>(scans.back().to));
    for (; have < acScans || out.size() + 2 < minBytes; ++have)
        out.insert(out.end(), unit.begin(), unit.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// 1,736 x 9,664 grey, 1,200 identical AC scans; the variant is the same
// grown to 196 KB with more copies of that scan.
inline Bytes jpegScanBomb()
{
    return repeatedAcScans(progressiveJpeg(1736, 9664, 1, false), 1200);
}
inline Bytes jpegScanBombLarge()
{
    return repeatedAcScans(progressiveJpeg(1736, 9664, 1, false), 1200, 196u * 1024);
}

// A width x height JPEG from libjpeg with arithmetic coding (grey when
// components is 1), of gradients.
inline Bytes arithmeticJpeg(unsigned width, unsigned height, int components)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.arith_code = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * components);
    while (info.next_scanline < height) {
        const unsigned y = info.next_scanline;
        for (unsigned x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[x * components + c] = static_cast<unsigned char>((x * 3 + y * (c + 1) + 40 * c) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return out;
}

inline void jpegSegment(Bytes& out, unsigned marker, const Bytes& body)
{
    out.push_back(0xFF);
    out.push_back(static_cast<unsigned char>(marker));
    out.push_back(static_cast<unsigned char>((body.size() + 2) >> 8));
    out.push_back(static_cast<unsigned char>(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

// A grey, arithmetic-coded (SOF9) width x height JPEG: a quantisation table
// of ones, the frame, one scan of all 64 coefficients with scanBytes bytes
// of entropy-coded data (all 0), and `comments` comment segments of 65,533
// bytes each ahead of the frame; then the end marker.
inline Bytes paddedArithmeticJpeg(unsigned width, unsigned height, std::size_t scanBytes, unsigned comments)
{
    Bytes out = {0xFF, 0xD8};
    for (unsigned i = 0; i < comments; ++i)
        jpegSegment(out, 0xFE, Bytes(65533, 'c'));
    Bytes dqt(65, 1);
    dqt[0] = 0; // 8-bit precision, table 0
    jpegSegment(out, 0xDB, dqt);
    jpegSegment(out, 0xC9, {8, static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                            static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width), 1, 1, 0x11, 0});
    jpegSegment(out, 0xDA, {1, 1, 0x00, 0, 63, 0});
    out.insert(out.end(), scanBytes, 0);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// 8,192 x 8,192, 64 bytes of scan data, two comments: 131 KB.
inline Bytes arithmeticJpegBomb() { return paddedArithmeticJpeg(8192, 8192, 64, 2); }

// A valid 16 x 16 RGBA PNG with `chunks` zTXt chunks ahead of its image data,
// each compressing `inflated` zero bytes.
inline Bytes pngTextBomb(unsigned chunks, std::size_t inflated)
{
    Bytes image = kwxpng::inflatingTo(16, 16, false, 16 * (1 + 16 * 4));
    const std::vector<unsigned char> zeros(inflated, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(zeros.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, zeros.data(), static_cast<uLong>(zeros.size()), 9);
    packed.resize(packedSize);
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    text.insert(text.end(), packed.begin(), packed.end());
    // Signature and IHDR: 33 bytes; the text chunks go after them.
    Bytes out(image.begin(), image.begin() + 33);
    for (unsigned i = 0; i < chunks; ++i)
        kwxpng::chunk(out, "zTXt", text);
    out.insert(out.end(), image.begin() + 33, image.end());
    return out;
}

// 999 chunks of 8 MiB + 1 byte each.
inline Bytes pngTextBomb() { return pngTextBomb(999, (8u << 20) + 1); }

} // namespace kwxbomb
