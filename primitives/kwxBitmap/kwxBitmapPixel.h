#pragma once
// Small helpers shared by the raster's operation files (not part of its API).
#include <wx/colour.h>

#include <cmath>

namespace kwx_bitmap {

// store(): truncate toward zero, then limit to 0..255. NaN counts as 0.
inline unsigned char store(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<unsigned char>(static_cast<int>(v));
}

inline unsigned char clampInt(int v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The colour's channels; an uninitialised colour counts as black.
struct Rgb
{
    unsigned char r, g, b;
};
inline Rgb rgbOf(const wxColour& c)
{
    if (!c.IsOk())
        return {0, 0, 0};
    return {c.Red(), c.Green(), c.Blue()};
}

} // namespace kwx_bitmap
