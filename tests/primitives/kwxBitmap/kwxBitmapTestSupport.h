#pragma once
// Small helpers for the raster tests: fill, read and compare pixels as
// (alpha, red, green, blue) quadruples.
#include "kwxBitmap.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

using Argb = std::array<int, 4>;

inline Argb px(const kwxBitmap& b, int x, int y)
{
    const unsigned char* p = b.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline void put(kwxBitmap& b, int x, int y, const Argb& v)
{
    b.setPixel(x, y, static_cast<unsigned char>(v[1]), static_cast<unsigned char>(v[2]), static_cast<unsigned char>(v[3]),
               static_cast<unsigned char>(v[0]));
}

inline void fill(kwxBitmap& b, const Argb& v)
{
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            put(b, x, y, v);
}

// Every pixel gets distinct bytes from its position and a seed.
inline void pattern(kwxBitmap& b, unsigned seed)
{
    unsigned s = seed * 2654435761u + 12345u;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) {
            Argb v;
            for (int& c : v) {
                s = s * 1664525u + 1013904223u;
                c = static_cast<int>(s >> 24);
            }
            put(b, x, y, v);
        }
}

inline bool samePixels(const kwxBitmap& a, const kwxBitmap& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (px(a, x, y) != px(b, x, y))
                return false;
    return true;
}

// A fresh folder under the test binary's private shared directory.
inline std::filesystem::path testFolder(const std::string& name)
{
    const char* root = std::getenv("KORVANTI_SHARED_DIR");
    std::filesystem::path p = std::filesystem::path(root != nullptr ? root : "/tmp") / name;
    std::filesystem::create_directories(p);
    return p;
}
