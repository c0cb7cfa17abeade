#pragma once
// The hue, saturation and lightness model on plain floats, shared by the
// colour helpers and the per-pixel operations (not part of the raster's API).
//
// Hexcone model with the value replaced by a lightness: s = (max - min) / max
// (1 for black, 0 for greys), l = max / (1 + s), h in sixths / 6 with pure red
// at 1.0. Every step is single precision, as the stored results require.
#include <cmath>

namespace kwx_bitmap {

inline void rgbToHsl(unsigned char red, unsigned char green, unsigned char blue, float& h, float& s, float& l)
{
    const float r = red / 255.0f, g = green / 255.0f, b = blue / 255.0f;
    const float mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const float mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    if (mx == 0.0f) {
        h = 0.0f;
        s = 1.0f;
        l = 0.0f;
        return;
    }
    const float d = mx - mn;
    s = d / mx;
    if (s == 0.0f) {
        h = 0.0f;
        l = mx;
        return;
    }
    const float cr = (mx - r) / d, cg = (mx - g) / d, cb = (mx - b) / d;
    float sixth;
    if (r == mx)
        sixth = g == mn ? 5.0f + cb : 1.0f - cg;
    else if (g == mx)
        sixth = b == mn ? 1.0f + cr : 3.0f - cb;
    else
        sixth = r == mn ? 3.0f + cg : 5.0f - cr;
    h = sixth / 6.0f;
    l = mx / (1.0f + s);
}

// Channels as fractions (v may reach 2); the caller scales and stores them.
// The hue is wrapped by whole turns (fmod is exact, like repeated steps of 1);
// a non-finite hue gives black.
inline void hslToRgbUnit(float h, float s, float l, float& r, float& g, float& b)
{
    if (!std::isfinite(h)) {
        r = g = b = 0.0f;
        return;
    }
    if (h > 1.0f)
        h = std::fmod(h, 1.0f);
    if (h < 0.0f) {
        h = std::fmod(h, 1.0f);
        if (h < 0.0f)
            h += 1.0f;
    }
    const float h6 = h * 6.0f;
    const int i = static_cast<int>(h6);
    const float f = h6 - static_cast<float>(i);
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    l = l < 0.0f ? 0.0f : (l > 1.0f ? 1.0f : l);
    if (std::isnan(s) || std::isnan(l)) {
        r = g = b = 0.0f;
        return;
    }
    const float v = l * (1.0f + s);
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - s * (1.0f - f)) * v;
    switch (i) {
    case 0:
    case 6: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    case 5: r = v; g = p; b = q; break;
    default: r = g = b = 0.0f; break;
    }
}

} // namespace kwx_bitmap
