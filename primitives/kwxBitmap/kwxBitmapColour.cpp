// Colour arithmetic of the raster: the HSL model, colour helpers and the
// in-place per-pixel colour operations.
#include "kwxBitmap.h"

#include "kwxBitmapHsl.h"
#include "kwxBitmapLog.h"
#include "kwxBitmapPixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using kwx_bitmap::Rgb;
using kwx_bitmap::rgbOf;
using kwx_bitmap::store;

namespace {

// Channels arrive in 0..1 and are scaled before store truncates, so 0.5 at brightness 1 gives
// 127.5 and is stored as 127. A brightness above 1 saturates each channel at 255 separately.
wxColour toColour(float r, float g, float b, float brightness)
{
    return wxColour(store(r * 255.0f * brightness), store(g * 255.0f * brightness), store(b * 255.0f * brightness));
}

} // namespace

void kwxBitmap::rgb_to_hsl(const wxColour& colour, float* h, float* s, float* l)
{
    const Rgb c = rgbOf(colour);
    float hh, ss, ll;
    kwx_bitmap::rgbToHsl(c.r, c.g, c.b, hh, ss, ll);
    // Each output pointer may be null when the caller wants only some of the components.
    if (h != nullptr)
        *h = hh;
    if (s != nullptr)
        *s = ss;
    if (l != nullptr)
        *l = ll;
}

wxColour kwxBitmap::hsl_to_rgb(float h, float s, float l, float brightness)
{
    float r, g, b;
    kwx_bitmap::hslToRgbUnit(h, s, l, r, g, b);
    return toColour(r, g, b, brightness);
}

// The shifted hue may leave 0..1, because hsl_to_rgb wraps it. The three modulate helpers build
// their result from red, green and blue only, so it is opaque whatever the alpha of the input.
wxColour kwxBitmap::modulateHue(const wxColour& colour, float shift)
{
    float h, s, l;
    rgb_to_hsl(colour, &h, &s, &l);
    return hsl_to_rgb(h + shift, s, l, 1.0f);
}

wxColour kwxBitmap::modulateSat(const wxColour& colour, float shift)
{
    float h, s, l;
    rgb_to_hsl(colour, &h, &s, &l);
    return hsl_to_rgb(h, s + shift, l, 1.0f);
}

wxColour kwxBitmap::modulateLum(const wxColour& colour, float shift)
{
    float h, s, l;
    rgb_to_hsl(colour, &h, &s, &l);
    return hsl_to_rgb(h, s, l + shift, 1.0f);
}

// f is the share of a: 200 and 100 at f = 0.25 give 50 + 75 = 125. f itself is not limited;
// outside 0..1 it extrapolates and store cuts the result off.
wxColour kwxBitmap::getBlendedColor(const wxColour& a, const wxColour& b, float f)
{
    const Rgb x = rgbOf(a), y = rgbOf(b);
    return wxColour(store(x.r * f + y.r * (1.0f - f)), store(x.g * f + y.g * (1.0f - f)), store(x.b * f + y.b * (1.0f - f)));
}

// Unlike the blend, a keeps its full weight, so bright sums saturate at 255 and a negative f
// subtracts b.
wxColour kwxBitmap::getAddedColor(const wxColour& a, const wxColour& b, float f)
{
    const Rgb x = rgbOf(a), y = rgbOf(b);
    return wxColour(store(x.r + y.r * f), store(x.g + y.g * f), store(x.b + y.b * f));
}

void kwxBitmap::desaturate(float amount)
{
    if (!usable())
        return;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            float h, s, l, r, g, b;
            kwx_bitmap::rgbToHsl(p[1], p[2], p[3], h, s, l);
            // Saturation is scaled, not shifted, so greys stay grey: amount 0 keeps it, 1 removes
            // it, and a negative amount strengthens it.
            kwx_bitmap::hslToRgbUnit(h, s * (1.0f - amount), l, r, g, b);
            p[1] = store(r * 255.0f);
            p[2] = store(g * 255.0f);
            p[3] = store(b * 255.0f);
        }
    }
}

void kwxBitmap::multiply(float red, float green, float blue, float alpha)
{
    if (!usable())
        return;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            // With straight alpha the colour bytes do not depend on the alpha byte, so each factor
            // applies to its own byte alone.
            p[0] = store(p[0] * alpha);
            p[1] = store(p[1] * red);
            p[2] = store(p[2] * green);
            p[3] = store(p[3] * blue);
        }
    }
}

bool kwxBitmap::invert()
{
    if (!m_hasRaw)
        return false;
    // A raw interface with null pixels belongs to a raster with nothing to invert, which counts as
    // success; only a missing interface is a failure.
    if (m_raw.pixels == nullptr)
        return true;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            p[1] = static_cast<unsigned char>(255 - p[1]);
            p[2] = static_cast<unsigned char>(255 - p[2]);
            p[3] = static_cast<unsigned char>(255 - p[3]);
        }
    }
    return true;
}

// Works ring by ring from the edge inwards, rows first and columns second. Both amounts are added
// to the colour, so dark must be negative to darken. With depth 4 the ring weights are 1, 0.75,
// 0.5 and 0.25, so light = 40 adds 40, 30, 20 and 10.
void kwxBitmap::buttonize(int depth, float light, float dark, float, float)
{
    if (!usable())
        return;
    auto raise = [](unsigned char* p, float amount) {
        p[1] = store(p[1] + amount);
        p[2] = store(p[2] + amount);
        p[3] = store(p[3] + amount);
    };
    // A depth of 0 makes this infinite, but it is then never used, since neither loop runs.
    const float step = -1.0f / static_cast<float>(depth);
    float w = 1.0f;
    // Stopping at half the height keeps the top and bottom rows from meeting: 5 rows allow at most
    // 2 rings and this pass leaves the middle row alone.
    for (int g = 0; g < depth && g < m_height / 2; ++g) {
        for (int x = g; x <= m_width - g - 1; ++x)
            raise(at(x, g), light * w);
        for (int x = g; x <= m_width - g - 1; ++x)
            raise(at(x, m_height - g - 1), dark * w);
        w += step;
    }
    // The columns fade from full weight again, independently of how far the row pass got.
    w = 1.0f;
    for (int g = 0; g < depth && g < m_width / 2; ++g) {
        for (int y = g; y <= m_height - g - 2; ++y)
            raise(at(g, y), light * w);
        for (int y = g; y <= m_height - g - 2; ++y)
            raise(at(m_width - g - 1, y), dark * w);
        w += step;
    }
}

void kwxBitmap::solidifyBackgroundAlpha(const wxColour& background)
{
    if (!usable())
        return;
    const Rgb c = rgbOf(background);
    KWX_BITMAP_LOG(ULX_LOG_VERBOSE, "Background color is %d %d %d", c.r, c.g, c.b);
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            const float a = p[0] / 255.0f;
            p[1] = store(c.r * (1.0f - a) + p[1] * a);
            p[2] = store(c.g * (1.0f - a) + p[2] * a);
            p[3] = store(c.b * (1.0f - a) + p[3] * a);
            // Set last, because the blend above needs the old alpha. Alpha 0 yields the pure
            // background and 255 keeps the pixel's colour.
            p[0] = 255;
        }
    }
}

void kwxBitmap::setAlpha(float factor)
{
    if (!usable())
        return;
    const unsigned char a = store(255.0f * factor);
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4)
            p[0] = a;
    }
}

// Scales the existing alpha, so differences between pixels survive, unlike setAlpha. Repeated
// calls compound with truncation: 255 at 0.5 becomes 127, then 63.
void kwxBitmap::opacity(float factor)
{
    if (!usable())
        return;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4)
            p[0] = store(p[0] * factor);
    }
}

void kwxBitmap::zeroAndTransparent()
{
    if (!usable())
        return;
    for (int y = 0; y < m_height; ++y)
        std::memset(at(0, y), 0, static_cast<std::size_t>(m_width) * 4);
}

void kwxBitmap::set(const wxColour& colour, bool opaque)
{
    if (!usable())
        return;
    const Rgb c = rgbOf(colour);
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            // Without opaque the old alpha stays, so a transparent pixel takes the colour but
            // remains invisible.
            if (opaque)
                p[0] = 255;
            p[1] = c.r;
            p[2] = c.g;
            p[3] = c.b;
        }
    }
}

void kwxBitmap::set(const wxColour& colour, const wxRect& rect)
{
    if (!usable())
        return;
    const long long left = std::clamp<long long>(rect.x, 0, m_width);
    // The sum is formed in 64 bits so that a huge rectangle cannot overflow int. The end is
    // exclusive: x = 2 and width = 5 give 6, filling columns 2..5, and a width of 1 fills nothing.
    const long long right = std::clamp<long long>(static_cast<long long>(rect.x) + rect.width - 1, 0, m_width);
    const long long top = std::clamp<long long>(rect.y, 0, m_height);
    const long long bottom = std::clamp<long long>(static_cast<long long>(rect.y) + rect.height - 1, 0, m_height);
    const Rgb c = rgbOf(colour);
    for (long long y = top; y < bottom; ++y)
        for (long long x = left; x < right; ++x) {
            unsigned char* p = at(static_cast<int>(x), static_cast<int>(y));
            p[0] = 255;
            p[1] = c.r;
            p[2] = c.g;
            p[3] = c.b;
        }
}

void kwxBitmap::pixelSet(float x, float y, float red, float green, float blue, float weight)
{
    // The negated test also rejects NaN coordinates. The bounds stop one short of the last column
    // and row because the pixels at ix + 1 and iy + 1 are written too.
    if (!usable() || !(x >= 0.0f && y >= 0.0f && x < static_cast<float>(m_width - 1) && y < static_cast<float>(m_height - 1)))
        return;
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const float fx = x - ix, fy = y - iy;
    auto put = [&](int px, int py, float w) {
        unsigned char* p = at(px, py);
        p[1] = store(red * w + p[1] * (1.0f - w));
        p[2] = store(green * w + p[2] * (1.0f - w));
        p[3] = store(blue * w + p[3] * (1.0f - w));
    };
    // The four shares add up to weight: at x = 2.25, y = 3.5 the left pixels get 0.375 of it each
    // and the right ones 0.125 each. Alpha is not touched.
    put(ix, iy, (1.0f - fx) * (1.0f - fy) * weight);
    put(ix, iy + 1, (1.0f - fx) * fy * weight);
    put(ix + 1, iy, fx * (1.0f - fy) * weight);
    put(ix + 1, iy + 1, fx * fy * weight);
}

void kwxBitmap::modulateHSL(float hueShift, float satShift, float lumShift, float brightness)
{
    if (!usable())
        return;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            float h, s, l, r, g, b;
            kwx_bitmap::rgbToHsl(p[1], p[2], p[3], h, s, l);
            kwx_bitmap::hslToRgbUnit(h + hueShift, s + satShift, l + lumShift, r, g, b);
            // Brightness scales the finished colour rather than the lightness. Above 1 the
            // channels clip separately, which can alter the hue: 200 and 100 at 1.5 become 255 and
            // 150.
            p[1] = store(r * 255.0f * brightness);
            p[2] = store(g * 255.0f * brightness);
            p[3] = store(b * 255.0f * brightness);
        }
    }
}
