// Resampling of one raster into another: halving, doubling, box blur, free
// scaling, the quarter turn, un-premultiplying, and the bilinear rotations of a
// picture held at twice the resolution.
#include "kwxBitmap.h"

#include "kwxBitmapCompose.h"
#include "kwxBitmapPixel.h"

#include <algorithm>
#include <cmath>

using kwx_bitmap::clampInt;
using kwx_bitmap::store;

// Fills one raster from another of a different size or angle, reading and writing 4-byte pixels
// with alpha first. The resampling methods test their rasters before writing and return false if
// one is missing or does not fit; some also return true without writing when there is nothing to
// do. Halving and the rotation with a background hand their loops to the vector kernels. The
// overlay rotations divide through this table of reciprocals, which setUpOneBy must fill first.
// Rotations leave pixels whose source point falls outside the picture as they were.
float g_fOneByLUT[256];
// Set at the end of setUpOneBy, once the table is complete, so later calls return at once.
bool g_oneBySetUp = false;

namespace {

void setUpOneBy()
{
    if (g_oneBySetUp)
        return;
    // Zero gets 1 instead of an infinite reciprocal. A fully transparent footprint then gives 0 *
    // 1 = 0 and not NaN.
    g_fOneByLUT[0] = 1.0f;
    for (int k = 1; k < 256; ++k)
        g_fOneByLUT[k] = 1.0f / static_cast<float>(k);
    g_oneBySetUp = true;
}

// Takes a 64-bit value so that a position beyond the int range is limited rather than wrapped. hi
// must not be negative, which is why the callers leave early on empty rasters.
inline int clampIndex(long long v, int hi)
{
    return static_cast<int>(v < 0 ? 0 : (v > hi ? hi : v));
}

// trunc then limit to 0..255 for the rotations' results.
inline unsigned char clampTrunc(float v)
{
    return store(v);
}

} // namespace

bool kwxBitmap::replicateFromLarger(const kwxBitmap* src)
{
    // Integer division lets an odd source through: 5 wide fits a destination of 2. It also ensures
    // that rows 2y and 2y + 1 exist for every destination row the kernel visits.
    if (src == nullptr || !src->Ok() || !Ok() || m_width != src->m_width / 2 || m_height != src->m_height / 2 || !usable() || !src->usable())
        return false;
    kwx_bitmap::halveRowsWith(kwx_bitmap::kwxBestSimdLevel(), *this, *src);
    return true;
}

// An empty pointer arrives as null in the other overload, which returns false for it.
bool kwxBitmap::replicateFromLarger(const std::shared_ptr<kwxBitmap>& src)
{
    return replicateFromLarger(src.get());
}

// Halves like replicateFromLarger, but takes colour only from the most opaque of the four pixels,
// so faint neighbours do not tint an edge. Alpha is still the plain average. With alphas 255, 255,
// 100 and 0 the result has alpha 152 and the mean colour of the first two.
bool kwxBitmap::replicateFromLarger2(const kwxBitmap* src)
{
    if (src == nullptr || !src->Ok() || !Ok() || m_width != src->m_width / 2 || m_height != src->m_height / 2 || !usable() || !src->usable())
        return false;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const unsigned char* p[4] = {src->at(2 * x, 2 * y), src->at(2 * x + 1, 2 * y), src->at(2 * x, 2 * y + 1),
                                         src->at(2 * x + 1, 2 * y + 1)};
            unsigned char* d = at(x, y);
            d[0] = static_cast<unsigned char>((p[0][0] + p[1][0] + p[2][0] + p[3][0]) >> 2);
            float w[4];
            float m = 0.0f;
            for (int i = 0; i < 4; ++i) {
                w[i] = p[i][0] / 255.0f;
                m = std::max(m, w[i]);
            }
            float total = 0.0f;
            for (int i = 0; i < 4; ++i) {
                // Weights below the maximum are dropped and the rest are all equal to m, so the
                // weighted mean becomes a plain mean. Equal alpha bytes give identical floats,
                // which makes the exact comparison reliable.
                if (w[i] < m)
                    w[i] = 0.0f;
                total += w[i];
            }
            for (int k = 1; k <= 3; ++k) {
                // Reached when all four pixels are fully transparent; the colour becomes black
                // instead of 0 / 0.
                if (total == 0.0f) {
                    d[k] = 0;
                    continue;
                }
                float sum = 0.0f;
                for (int i = 0; i < 4; ++i)
                    sum += w[i] * p[i][k];
                d[k] = store(sum / total);
            }
        }
    }
    return true;
}

bool kwxBitmap::replicateFromSmaller(const kwxBitmap* src)
{
    // Unlike halving, the sizes must match exactly, so an odd destination is refused. The product
    // is 64-bit so that doubling a large width cannot overflow.
    if (src == nullptr || !src->Ok() || !Ok() || static_cast<long long>(m_width) != 2LL * src->m_width ||
        static_cast<long long>(m_height) != 2LL * src->m_height || !usable() || !src->usable())
        return false;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* d = at(0, y);
        // Destination rows 0 and 1 read source row 0, rows 2 and 3 read row 1, and columns work
        // the same way, so each source pixel becomes a 2 by 2 block.
        const unsigned char* s = src->at(0, y / 2);
        for (int x = 0; x < m_width; ++x, d += 4) {
            const unsigned char* p = s + 4 * (x / 2);
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d[3] = p[3];
        }
    }
    return true;
}

bool kwxBitmap::replicateFromSmaller(const std::shared_ptr<kwxBitmap>& src)
{
    return replicateFromSmaller(src.get());
}

// Box blur that sums the whole window afresh for each pixel, so the cost grows with the square of
// size. src must be a different raster, since pixels already written would otherwise feed into
// later windows.
bool kwxBitmap::replicateBlured(const kwxBitmap* src, int size)
{
    if (src == nullptr || !src->Ok() || !Ok() || m_width != src->m_width || m_height != src->m_height || !usable() || !src->usable())
        return false;
    // The destination is left as it is; the source is not copied into it.
    if (size <= 0)
        return true;
    const long long a = size / 2;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // The window covers size columns starting size / 2 to the left: size 3 spans x - 1 to
            // x + 1, size 4 spans x - 2 to x + 1. The upper bound is exclusive, and 64-bit
            // arithmetic keeps a very large size from overflowing.
            const long long x0 = std::max<long long>(x - a, 0), x1 = std::min<long long>(x - a + size, m_width);
            const long long y0 = std::max<long long>(y - a, 0), y1 = std::min<long long>(y - a + size, m_height);
            unsigned long long sum[4] = {0, 0, 0, 0};
            // Counts only the pixels left after clipping, so borders do not darken. The window
            // contains (x, y) itself, so n is at least 1.
            const unsigned long long n = static_cast<unsigned long long>((x1 - x0) * (y1 - y0));
            for (long long j = y0; j < y1; ++j) {
                const unsigned char* p = src->at(static_cast<int>(x0), static_cast<int>(j));
                for (long long i = x0; i < x1; ++i, p += 4)
                    for (int k = 0; k < 4; ++k)
                        sum[k] += p[k];
            }
            unsigned char* d = at(x, y);
            for (int k = 0; k < 4; ++k)
                d[k] = static_cast<unsigned char>(sum[k] / n);
        }
    }
    return true;
}

bool kwxBitmap::copyScaleInexact(const kwxBitmap* src, float scale)
{
    if (src == nullptr || !src->Ok() || !Ok() || !usable() || !src->usable())
        return false;
    if (m_width <= 0 || m_height <= 0 || src->m_width <= 0 || src->m_height <= 0)
        return true;
    // Source pixels advanced per destination pixel. A scale that is not positive, NaN included,
    // means fit: the larger ratio wins so the whole source is covered. A 200 by 100 source in a 50
    // by 50 destination gives max(2, 4) = 4.
    const float step = scale > 0.0f ? 1.0f / scale
                                    : std::max(static_cast<float>(src->m_height) / static_cast<float>(m_height),
                                               static_cast<float>(src->m_width) / static_cast<float>(m_width));
    // A tiny positive scale can make the reciprocal infinite; the destination is then left
    // untouched.
    if (!std::isfinite(step))
        return true;
    float fy = 0.0f;
    // The position is built up by repeated addition, so its rounding error accumulates; computing
    // y * step instead could choose other rows. Past the end the last source row repeats: with
    // step 4 and 100 source rows, that starts at y = 25.
    for (int y = 0; y < m_height; ++y, fy += step) {
        const unsigned char* row = src->at(0, clampIndex(static_cast<long long>(fy), src->m_height - 1));
        unsigned char* d = at(0, y);
        float fx = 0.0f;
        for (int x = 0; x < m_width; ++x, fx += step, d += 4) {
            const unsigned char* p = row + 4 * clampIndex(static_cast<long long>(fx), src->m_width - 1);
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d[3] = p[3];
        }
    }
    return true;
}

// Nearest-pixel scaling combined with a quarter turn: a destination row walks down one source
// column, and successive rows move from the right column to the left. The source's top right pixel
// ends up at the top left.
bool kwxBitmap::copyScaleInexact90ccw(const kwxBitmap* src, float scale)
{
    if (src == nullptr || !src->Ok() || !Ok() || !usable() || !src->usable())
        return false;
    if (m_width <= 0 || m_height <= 0 || src->m_width <= 0 || src->m_height <= 0)
        return true;
    const float step = scale > 0.0f ? 1.0f / scale
                                    : std::max(static_cast<float>(src->m_height) / static_cast<float>(m_height),
                                               static_cast<float>(src->m_width) / static_cast<float>(m_width));
    if (!std::isfinite(step))
        return true;
    // Starting at the last column, a step of 0.5 from column 9 picks 9, 8, 8, 7. Once the position
    // falls below zero, clampIndex holds it at column 0.
    float column = static_cast<float>(src->m_width - 1);
    for (int y = 0; y < m_height; ++y, column -= step) {
        const int sx = clampIndex(static_cast<long long>(column), src->m_width - 1);
        unsigned char* d = at(0, y);
        float row = 0.0f;
        for (int x = 0; x < m_width; ++x, row += step, d += 4) {
            const unsigned char* p = src->at(sx, clampIndex(static_cast<long long>(row), src->m_height - 1));
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d[3] = p[3];
        }
    }
    return true;
}

// Averages the box of source pixels around each destination position. The ratios come from the two
// sizes, and the float argument is ignored. Source alpha is neither read nor used as a weight.
bool kwxBitmap::copyScaleBox(const kwxBitmap* src, float)
{
    if (src == nullptr || !src->Ok() || !Ok() || !usable() || !src->usable())
        return false;
    if (m_width <= 0 || m_height <= 0)
        return true;
    const float rx = static_cast<float>(src->m_width) / static_cast<float>(m_width);
    const float ry = static_cast<float>(src->m_height) / static_cast<float>(m_height);
    const long long hx = static_cast<long long>(0.5f * rx);
    const long long hy = static_cast<long long>(0.5f * ry);
    for (int y = 0; y < m_height; ++y) {
        // The product is taken in double so that large positions are not rounded to float before
        // truncation.
        const long long cy = static_cast<long long>(y * static_cast<double>(ry));
        const long long top = std::max<long long>(static_cast<long long>(cy + 1 - 0.5 * ry), 0);
        const long long bottom = std::min<long long>(cy + hy, src->m_height - 1);
        for (int x = 0; x < m_width; ++x) {
            const long long cx = static_cast<long long>(x * static_cast<double>(rx));
            // With rx = 4 and x = 5, cx is 20 and the box runs from 19 to 22, four columns. At x =
            // 0 the left side is cut at 0, leaving columns 0 to 2. With rx = 1 the box is a single
            // pixel, so colours are copied.
            const long long left = std::max<long long>(static_cast<long long>(cx + 1 - 0.5 * rx), 0);
            const long long right = std::min<long long>(cx + hx, src->m_width - 1);
            double sum[3] = {0, 0, 0};
            long long n = 0;
            for (long long j = top; j <= bottom; ++j)
                for (long long i = left; i <= right; ++i) {
                    const unsigned char* p = src->at(static_cast<int>(i), static_cast<int>(j));
                    sum[0] += p[1];
                    sum[1] += p[2];
                    sum[2] += p[3];
                    ++n;
                }
            unsigned char* d = at(x, y);
            // The result is fully opaque whatever the source's alpha was.
            d[0] = 255;
            for (int k = 0; k < 3; ++k)
                d[k + 1] = n > 0 ? static_cast<unsigned char>(std::min(sum[k] / static_cast<double>(n), 255.0)) : 0;
        }
    }
    return true;
}

// Works in place and multiplies each colour by 255 / alpha, so a second call would scale the
// colours again. A raster that is Ok but not usable is reported as success and left unchanged.
bool kwxBitmap::unpremultiplyAlpha()
{
    if (!Ok())
        return false;
    if (!usable())
        return true;
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4) {
            // Alpha 51 gives a factor of 5, turning 40 into 200. Alpha 0 uses 1, which keeps the
            // colours. A colour larger than its alpha would pass 255, and store limits it.
            const float f = p[0] == 0 ? 1.0f : static_cast<float>(255.0 / p[0]);
            p[1] = store(p[1] * f);
            p[2] = store(p[2] * f);
            p[3] = store(p[3] * f);
        }
    }
    return true;
}

namespace {

// Bilinear footprint of source point (u, v): pixel (i, j) and the weights of
// (i, j), (i, j + 1), (i + 1, j), (i + 1, j + 1).
struct Footprint
{
    const unsigned char* p[4];
    float w[4];
};

inline bool footprint(const kwxBitmap& src, float u, float v, Footprint& f)
{
    // The same two-pixel margin as rotationPoint in the kernels. For a width of 100, u may run
    // from 2 to just under 98, so column i + 1 is at most 98. The negated form also rejects NaN.
    if (!(u >= 2.0f && u < static_cast<float>(src.GetWidth() - 2) && v >= 2.0f && v < static_cast<float>(src.GetHeight() - 2)))
        return false;
    const int i = static_cast<int>(u), j = static_cast<int>(v);
    const float fu = u - i, fv = v - j;
    f.p[0] = src.at(i, j);
    f.p[1] = src.at(i, j + 1);
    f.p[2] = src.at(i + 1, j);
    f.p[3] = src.at(i + 1, j + 1);
    f.w[0] = (1.0f - fu) * (1.0f - fv);
    f.w[1] = (1.0f - fu) * fv;
    f.w[2] = fu * (1.0f - fv);
    f.w[3] = fu * fv;
    return true;
}

// Alpha-weighted interpolation of the overlay variants: colour P and the sum S.
inline void alphaWeighted(const Footprint& f, float P[3], float& S)
{
    float q[4];
    S = 0.0f;
    for (int k = 0; k < 4; ++k) {
        // Weighting by alpha keeps the colour of transparent neighbours out of the mix. S ends up
        // as the interpolated alpha, 0 to 255.
        q[k] = f.w[k] * f.p[k][0];
        S += q[k];
    }
    // Indexes the reciprocal table by the whole part of S, as oneBy does in the kernels, so P can
    // come out slightly high and is limited only when stored.
    const int idx = std::min(static_cast<int>(S), 255);
    const float inv = g_fOneByLUT[idx < 0 ? 0 : idx];
    for (int c = 0; c < 3; ++c) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
            sum += q[k] * f.p[k][c + 1];
        P[c] = sum * inv;
    }
}

} // namespace

// Rotates a double-size picture onto this raster and blends it by its own alpha. The last argument
// is ignored, and the destination's alpha is not changed.
bool kwxBitmap::BlitRotated(const kwxBitmap* src, float angle, float)
{
    if (src == nullptr || !src->Ok() || !Ok() || m_width != src->m_width / 2 || m_height != src->m_height / 2 || !usable() || !src->usable())
        return false;
    setUpOneBy();
    const float s = std::sin(angle), c = std::cos(angle), n = s * s + c * c;
    const float W = static_cast<float>(m_width), H = static_cast<float>(m_height);
    const float cx = 0.5f * W, cy = 0.5f * H;
    for (int y = 0; y < m_height; ++y) {
        const float py = y + 0.5f;
        unsigned char* d = at(0, y);
        for (int x = 0; x < m_width; ++x, d += 4) {
            const float px = x + 0.5f;
            // Rotation about the raster's centre, doubled to reach source coordinates. At angle 0
            // pixel (x, y) reads source point (2x + 1, 2y + 1), a whole position, so one pixel
            // carries all the weight.
            const float u = 2.0f * (c * (px + (c - 1.0f) * cx) + s * (py + (s - 1.0f) * cy)) / n;
            const float v = 2.0f * (s * (cx - px) + cy + c * (py - cy - s * (cy - cx)));
            Footprint f;
            if (!footprint(*src, u, v, f))
                continue;
            float P[3] = {0, 0, 0}, A = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Colours are interpolated without regard to alpha here, unlike in alphaWeighted,
                // so no reciprocal is needed.
                P[0] += f.w[k] * f.p[k][1];
                P[1] += f.w[k] * f.p[k][2];
                P[2] += f.w[k] * f.p[k][3];
                A += f.w[k] * f.p[k][0];
            }
            const float a = A / 255.0f;
            for (int k = 0; k < 3; ++k)
                d[k + 1] = clampTrunc(P[k] * a + d[k + 1] * (1.0f - a));
        }
    }
    return true;
}

bool kwxBitmap::BlitRotatedOverlay(const kwxBitmap* src, const kwxBitmap* overlay, float angle, float opacity)
{
    if (src == nullptr || overlay == nullptr || !src->Ok() || !overlay->Ok() || !Ok() || m_width != src->m_width / 2 ||
        m_height != src->m_height / 2 || !usable() || !src->usable() || !overlay->usable())
        return false;
    // The overlay is read at the destination's own coordinates from its top left corner. It may be
    // larger than the destination but not smaller.
    if (overlay->m_width < m_width || overlay->m_height < m_height)
        return false;
    setUpOneBy();
    const float s = std::sin(angle), c = std::cos(angle), n = s * s + c * c;
    const float W = static_cast<float>(m_width), H = static_cast<float>(m_height);
    for (int y = 0; y < m_height; ++y) {
        const float y2 = 2.0f * y;
        unsigned char* d = at(0, y);
        const unsigned char* o = overlay->at(0, y);
        for (int x = 0; x < m_width; ++x, d += 4, o += 4) {
            const float x2 = 2.0f * x;
            // At angle 0 this gives (2x - 0.5, 2y - 0.5), midway between four source pixels, so
            // each weighs 0.25. The variant with a background adds 0.5 to x2 and y2 and lands on
            // whole positions instead.
            const float u = (c * (x2 + (c - 1.0f) * W) + s * (y2 + (s - 1.0f) * H)) / n - 0.5f;
            const float v = s * (W - x2) + (H - 0.5f) + c * (y2 - H - s * (H - W));
            Footprint f;
            if (!footprint(*src, u, v, f))
                continue;
            float P[3], S;
            alphaWeighted(f, P, S);
            const float a = S / 255.0f * opacity;
            // The overlay's strength is tied to the picture's coverage a, so it vanishes where the
            // rotated picture is transparent.
            const float ov = o[0] / 255.0f * a;
            // The destination term is added first here but last in rotatePixelScalar. Float sums
            // depend on order, so merging the two could change some bytes.
            for (int k = 0; k < 3; ++k)
                d[k + 1] = clampTrunc(d[k + 1] * (1.0f - a) + P[k] * a * (1.0f - ov) + o[k + 1] * ov);
        }
    }
    return true;
}

bool kwxBitmap::BlitRotatedOverlayBackground(const kwxBitmap* src, const kwxBitmap* overlay, const kwxBitmap* background,
                                             float angle, float opacity)
{
    // Without a background the plain overlay rotation takes over and makes its own checks on src
    // and overlay.
    if (background == nullptr)
        return BlitRotatedOverlay(src, overlay, angle, opacity);
    if (src == nullptr || overlay == nullptr || !src->Ok() || !overlay->Ok() || !background->Ok() || !Ok() ||
        m_width != src->m_width / 2 || m_height != src->m_height / 2 || !usable() || !src->usable() || !overlay->usable() ||
        !background->usable())
        return false;
    // The kernel limits background coordinates by the destination's size, not the background's, so
    // a smaller background has to be refused here.
    if (overlay->m_width < m_width || overlay->m_height < m_height || background->m_width < m_width || background->m_height < m_height)
        return false;
    // Must come before the kernel call, which reads the table but does not fill it.
    setUpOneBy();
    kwx_bitmap::rotateOverlayBackgroundWith(kwx_bitmap::kwxBestSimdLevel(), *this, *src, *overlay, *background, angle, opacity);
    return true;
}

// An empty background pointer arrives as null and selects the path without a background; an empty
// src or overlay makes the call return false.
bool kwxBitmap::BlitRotatedOverlayBackground(const std::shared_ptr<kwxBitmap>& src, const std::shared_ptr<kwxBitmap>& overlay,
                                             const std::shared_ptr<kwxBitmap>& background, float angle, float opacity)
{
    return BlitRotatedOverlayBackground(src.get(), overlay.get(), background.get(), angle, opacity);
}
