// The glyph blend, the tinted rectangle fill, the mask conversion of a
// rendered font strip, and the transfer characteristic by which a control
// picks up the texture of the panel behind it.
#include "kwxBitmap.h"

#include "kwxBitmapCompose.h"
#include "kwxBitmapPixel.h"

#include <algorithm>

using kwx_bitmap::BlendSizes;
using kwx_bitmap::clipRegion;
using kwx_bitmap::Region;
using kwx_bitmap::Rgb;
using kwx_bitmap::rgbOf;
using kwx_bitmap::store;

// Tints and blends a clipped source region. Pixels are four bytes, alpha first. The source colour
// is added to the tint, so a strip whose colour is 0 comes out in the pure text colour. A region
// clipped away entirely still returns true; false means a raster could not be used.
bool kwxBitmap::normal(const kwxBitmap* source, const wxColour& colour, int x, int y, int w, int h, int sx, int sy, float amount)
{
    if (source == nullptr || !source->Ok() || !usable() || !source->usable())
        return false;
    Region r{x, y, w, h, sx, sy, 0, 0};
    if (!clipRegion(BlendSizes{m_width, m_height, source->m_width, source->m_height}, r))
        return true;
    const Rgb k = rgbOf(colour);
    for (int i = 0; i < r.h; ++i) {
        unsigned char* d = at(r.x, r.y + i);
        const unsigned char* q = source->at(r.sx, r.sy + i);
        for (int j = 0; j < r.w; ++j, d += 4, q += 4) {
            const float qa = q[0] / 255.0f;
            // Coverage times amount weighs the colour: alpha 128 and amount 0.5 give z of about
            // 0.25, so a tint of 200 over 0 adds about 50.
            const float z = qa * amount;
            d[1] = store((q[1] + k.r) * z + d[1] * (1.0f - z));
            d[2] = store((q[2] + k.g) * z + d[2] * (1.0f - z));
            d[3] = store((q[3] + k.b) * z + d[3] * (1.0f - z));
            // The remaining transparencies multiply, so 128 over 128 gives about 192. The amount
            // plays no part here: a faint blend raises alpha as much as a full one.
            d[0] = store((1.0f - (1.0f - qa) * (1.0f - d[0] / 255.0f)) * 255.0f);
        }
    }
    return true;
}

// The right and bottom edges are exclusive and the rectangle is cut to the raster; an inverted one
// fills nothing. Alpha becomes 255 whatever the amount.
void kwxBitmap::set(const wxColour& colour, int x0, int y0, int x1, int y1, float amount)
{
    if (!usable())
        return;
    const int left = std::max(x0, 0), top = std::max(y0, 0);
    const int right = std::min(x1, m_width), bottom = std::min(y1, m_height);
    const Rgb c = rgbOf(colour);
    for (int y = top; y < bottom; ++y) {
        unsigned char* p = at(left, y);
        for (int x = left; x < right; ++x, p += 4) {
            p[1] = store(c.r * amount + p[1] * (1.0f - amount));
            p[2] = store(c.g * amount + p[2] * (1.0f - amount));
            p[3] = store(c.b * amount + p[3] * (1.0f - amount));
            p[0] = 255;
        }
    }
}

// Turns black text on white into coverage: white gives 0, black 255, a grey of 155 gives 100. Run
// it once per rendering, since a second pass would find colour 0 everywhere and make every pixel
// opaque.
void kwxBitmap::fixupFontAlpha()
{
    if (!usable())
        return;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            p[0] = static_cast<unsigned char>(255 - (p[1] + p[2] + p[3]) / 3);
            p[1] = p[2] = p[3] = 0;
        }
    }
}

// Adds the texture's deviation from 127, weighted by its alpha: a texel of 147 at full alpha adds
// 20, one of 127 changes nothing. Both rasters must have equal dimensions, and the target's alpha
// stays as it is.
void kwxBitmap::transferChar(const kwxBitmap* characteristic)
{
    if (characteristic == nullptr || !characteristic->Ok() || !usable() || !characteristic->usable() ||
        characteristic->m_width != m_width || characteristic->m_height != m_height)
        return;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        const unsigned char* t = characteristic->at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4, t += 4) {
            const float ta = t[0] / 255.0f;
            for (int k = 1; k <= 3; ++k)
                p[k] = store(p[k] + (t[k] - 127) * ta);
        }
    }
}

void kwxBitmap::composeTransferChar(float, float contrast)
{
    if (!m_hasRaw || m_raw.pixels == nullptr || m_width <= 0 || m_height <= 0)
        return;
    float sum[3] = {0, 0, 0};
    for (int y = 0; y < m_height; ++y) {
        const unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            sum[0] += p[1];
            sum[1] += p[2];
            sum[2] += p[3];
        }
    }
    const float count = static_cast<float>(m_width) * static_cast<float>(m_height);
    const float mean[3] = {sum[0] / count, sum[1] / count, sum[2] / count};
    // A second pass, because the means must be complete before any pixel changes. It centres each
    // channel on 127, the neutral value of transferChar: with mean 100 and contrast 2, a 110
    // becomes 147.
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4)
            for (int k = 0; k < 3; ++k)
                p[k + 1] = store((p[k + 1] - mean[k]) * contrast + 127.0f);
    }
}
