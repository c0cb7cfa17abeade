// Compositing of one raster into another: copies, crossfades, the alpha blend
// family, additive blends, two-source mixes and the brightness transfer.
#include "kwxBitmap.h"

#include "kwxBitmapCompose.h"
#include "kwxBitmapPixel.h"

#include <algorithm>
#include <cstring>

using kwx_bitmap::store;

namespace kwx_bitmap {

// Copies, blends, adds or mixes a rectangle of one or two source rasters into this one, four bytes
// a pixel with alpha in byte 0 and the colours in bytes 1 to 3. The blending calls first turn down
// missing or unusable rasters with false, then cut the rectangle to what all rasters share. An
// empty rectangle counts as success and returns true. What is left goes to the row routines or to
// a small per-pixel kernel run by forRegion or forRegion2. Those loops test no bounds, so the cut
// has to come first.
bool clipRegion(const BlendSizes& z, Region& r)
{
    // The sums are done in 64 bits so that an extreme origin or size cannot overflow before it is
    // cut. The caller's region is written back only when something is left of it.
    long long x = r.x, y = r.y, w = r.w, h = r.h, sx = r.sx, sy = r.sy, tx = r.tx, ty = r.ty;
    // A start left of the destination moves both source origins by the same amount, so the visible
    // part keeps its place in the picture: x = -3, w = 10, sx = 0 becomes x = 0, w = 7, sx = 3.
    if (x < 0) {
        sx -= x;
        tx -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        ty -= y;
        h += y;
        y = 0;
    }
    if (y + h >= z.dstH)
        h = z.dstH - y;
    if (x + w >= z.dstW)
        w = z.dstW - x;
    // A negative source origin is only raised to 0. The destination start and the size stay as
    // they are, so sx = -5 gives the same result as sx = 0.
    sx = std::max<long long>(sx, 0);
    sy = std::max<long long>(sy, 0);
    tx = std::max<long long>(tx, 0);
    ty = std::max<long long>(ty, 0);
    // The size left in the source is counted from the origin as already moved, which is why this
    // comes after the shifts above. With a source 20 wide and sx = 15, at most 5 columns remain.
    w = std::min(w, z.srcW - sx);
    h = std::min(h, z.srcH - sy);
    if (z.twoSources) {
        w = std::min(w, z.src2W - tx);
        h = std::min(h, z.src2H - ty);
    }
    if (w <= 0 || h <= 0)
        return false;
    r = Region{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h),
               static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(tx), static_cast<int>(ty)};
    return true;
}

} // namespace kwx_bitmap

using kwx_bitmap::BlendSizes;
using kwx_bitmap::clipRegion;
using kwx_bitmap::Region;

namespace {

// Walks the clipped region with one running pointer per raster.
template <typename Kernel>
void forRegion(kwxBitmap& dst, const kwxBitmap& src, const Region& r, Kernel kernel)
{
    // The row start is looked up again for each row and the pointers then step 4 bytes a pixel.
    // The region must already have been through clipRegion.
    for (int i = 0; i < r.h; ++i) {
        unsigned char* d = dst.at(r.x, r.y + i);
        const unsigned char* s = src.at(r.sx, r.sy + i);
        for (int j = 0; j < r.w; ++j, d += 4, s += 4)
            kernel(d, s);
    }
}

template <typename Kernel>
void forRegion2(kwxBitmap& dst, const kwxBitmap& src, const kwxBitmap& src2, const Region& r, Kernel kernel)
{
    for (int i = 0; i < r.h; ++i) {
        unsigned char* d = dst.at(r.x, r.y + i);
        const unsigned char* s = src.at(r.sx, r.sy + i);
        const unsigned char* t = src2.at(r.tx, r.ty + i);
        for (int j = 0; j < r.w; ++j, d += 4, s += 4, t += 4)
            kernel(d, s, t);
    }
}

// Joins two coverages as 1 - (1 - as)(1 - ad), so the result is not below either of them. With as
// = 0.2 and a stored alpha of 204 (0.8) it is 1 - 0.8 * 0.2 = 0.84, about 214.
inline unsigned char unionAlpha(float as, unsigned char dstAlpha)
{
    const float ad = dstAlpha / 255.0f;
    return store(255.0f * (1.0f - (1.0f - as) * (1.0f - ad)));
}

} // namespace

bool kwxBitmap::normal(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity)
{
    if (src == nullptr || !src->Ok() || !usable() || !src->usable())
        return false;
    Region r{x, y, w, h, sx, sy, 0, 0};
    // Nothing to draw is not an error: a source placed wholly outside returns true and leaves the
    // raster as it was.
    if (!clipRegion(BlendSizes{m_width, m_height, src->m_width, src->m_height}, r))
        return true;
    kwx_bitmap::normalRows(*this, *src, r, opacity);
    return true;
}

bool kwxBitmap::normal(const kwxBitmap* src, int x, int y, float opacity)
{
    // The null test cannot be left to the longer overload, because the source's size is read here
    // to build the call.
    if (src == nullptr)
        return false;
    return normal(src, x, y, src->m_width, src->m_height, 0, 0, opacity);
}

bool kwxBitmap::normal(const std::shared_ptr<kwxBitmap>& src, int x, int y, float opacity)
{
    return normal(src.get(), x, y, opacity);
}

bool kwxBitmap::normal2(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity)
{
    return normal(src, x, y, w, h, sx, sy, opacity);
}

// Alpha blend in which opacity enters the colour weight twice but the resulting alpha only once,
// so below opacity 1 the colours come out weaker than the alpha suggests.
bool kwxBitmap::normal4(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity)
{
    if (src == nullptr || !src->Ok() || !usable() || !src->usable())
        return false;
    Region r{x, y, w, h, sx, sy, 0, 0};
    if (!clipRegion(BlendSizes{m_width, m_height, src->m_width, src->m_height}, r))
        return true;
    forRegion(*this, *src, r, [opacity](unsigned char* d, const unsigned char* s) {
        const float a1 = (s[0] * opacity) / 255.0f;
        // With a source alpha of 255 and opacity 0.5, a1 is 0.5 and a2 is 0.25, so a source value
        // of 200 over 100 gives 125.
        const float a2 = a1 * opacity;
        d[1] = store(s[1] * a2 + d[1] * (1.0f - a2));
        d[2] = store(s[2] * a2 + d[2] * (1.0f - a2));
        d[3] = store(s[3] * a2 + d[3] * (1.0f - a2));
        d[0] = unionAlpha(a1, d[0]);
    });
    return true;
}

bool kwxBitmap::normal4(const kwxBitmap* src, int x, int y, float opacity)
{
    if (src == nullptr)
        return false;
    return normal4(src, x, y, src->m_width, src->m_height, 0, 0, opacity);
}

// Adds the source colour, scaled by its alpha and the opacity, to what is there. The destination
// is not dimmed first, so sums can pass 255 before store turns them into bytes.
bool kwxBitmap::add(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity)
{
    if (src == nullptr || !src->Ok() || !usable() || !src->usable())
        return false;
    Region r{x, y, w, h, sx, sy, 0, 0};
    if (!clipRegion(BlendSizes{m_width, m_height, src->m_width, src->m_height}, r))
        return true;
    forRegion(*this, *src, r, [opacity](unsigned char* d, const unsigned char* s) {
        const float as = s[0] / 255.0f;
        const float a = as * opacity;
        d[1] = store(d[1] + s[1] * a);
        d[2] = store(d[2] + s[2] * a);
        d[3] = store(d[3] + s[3] * a);
        // The union takes the source alpha without the opacity, so the destination alpha grows by
        // the same amount at any opacity, even at 0 where the colours do not change.
        d[0] = unionAlpha(as, d[0]);
    });
    return true;
}

bool kwxBitmap::add(const kwxBitmap* src, int x, int y, float opacity)
{
    if (src == nullptr)
        return false;
    return add(src, x, y, src->m_width, src->m_height, 0, 0, opacity);
}

bool kwxBitmap::add2(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity)
{
    return add(src, x, y, w, h, sx, sy, opacity);
}

// The same sum as the single-source add, but a source wider or higher than this raster is refused
// with false, even if the requested part would fit.
bool kwxBitmap::overlay(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity)
{
    if (src == nullptr || !src->Ok() || !usable() || src->m_width > m_width || src->m_height > m_height || !src->usable())
        return false;
    Region r{x, y, w, h, sx, sy, 0, 0};
    if (!clipRegion(BlendSizes{m_width, m_height, src->m_width, src->m_height}, r))
        return true;
    forRegion(*this, *src, r, [opacity](unsigned char* d, const unsigned char* s) {
        const float as = s[0] / 255.0f;
        d[1] = store(d[1] + (s[1] * opacity) * as);
        d[2] = store(d[2] + (s[2] * opacity) * as);
        d[3] = store(d[3] + (s[3] * opacity) * as);
        d[0] = unionAlpha(as, d[0]);
    });
    return true;
}

bool kwxBitmap::overlay(const kwxBitmap* src, int x, int y, float opacity)
{
    if (src == nullptr)
        return false;
    return overlay(src, x, y, src->m_width, src->m_height, 0, 0, opacity);
}

// Copies from the source's top left corner. A negative x or y still moves the start inside the
// source, so x = -4 begins at source column 4.
bool kwxBitmap::fastBlit2(const kwxBitmap* src, int x, int y, int w, int h)
{
    if (src == nullptr || !src->Ok() || !usable() || !src->usable())
        return false;
    Region r{x, y, w, h, 0, 0, 0, 0};
    if (!clipRegion(BlendSizes{m_width, m_height, src->m_width, src->m_height}, r))
        return true;
    kwx_bitmap::copyRows(*this, *src, r);
    return true;
}

bool kwxBitmap::fastBlit2(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy)
{
    if (src == nullptr || !src->Ok() || !usable() || !src->usable())
        return false;
    // The region without the cut at the source's far edges: the rectangle is
    // copied whole or not at all.
    long long X = x, Y = y, Wd = w, Hd = h, SX = sx, SY = sy;
    if (X < 0) {
        SX -= X;
        Wd += X;
        X = 0;
    }
    if (Y < 0) {
        SY -= Y;
        Hd += Y;
        Y = 0;
    }
    if (Y + Hd >= m_height)
        Hd = m_height - Y;
    if (X + Wd >= m_width)
        Wd = m_width - X;
    SX = std::max<long long>(SX, 0);
    SY = std::max<long long>(SY, 0);
    // The size is first held to the whole source and only then tested together with the origin.
    // For a source 10 wide, w = 20 at sx = 0 copies 10 columns, while w = 10 at sx = 4 reaches 14
    // and copies nothing.
    Wd = std::min<long long>(Wd, src->m_width);
    Hd = std::min<long long>(Hd, src->m_height);
    if (Wd <= 0 || Hd <= 0 || SX + Wd > src->m_width || SY + Hd > src->m_height)
        return true;
    const Region r{static_cast<int>(X), static_cast<int>(Y), static_cast<int>(Wd), static_cast<int>(Hd),
                   static_cast<int>(SX), static_cast<int>(SY), 0, 0};
    kwx_bitmap::copyRows(*this, *src, r);
    return true;
}

bool kwxBitmap::fastBlit(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy)
{
    if (src == nullptr || !src->Ok() || !usable() || src->m_width > m_width || src->m_height > m_height || !src->usable())
        return false;
    Region r{x, y, w, h, sx, sy, 0, 0};
    if (!clipRegion(BlendSizes{m_width, m_height, src->m_width, src->m_height}, r))
        return true;
    kwx_bitmap::copyRows(*this, *src, r);
    return true;
}

// Crossfade of the colours: mix 0 keeps the destination, mix 1 takes the source, and 0.25 turns
// 100 and 200 into 125. Source alpha plays no part in the weights.
bool kwxBitmap::fastBlit(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float mix)
{
    if (src == nullptr || !src->Ok() || !usable() || src->m_width > m_width || src->m_height > m_height || !src->usable())
        return false;
    Region r{x, y, w, h, sx, sy, 0, 0};
    if (!clipRegion(BlendSizes{m_width, m_height, src->m_width, src->m_height}, r))
        return true;
    forRegion(*this, *src, r, [mix](unsigned char* d, const unsigned char* s) {
        d[1] = store(d[1] * (1.0f - mix) + s[1] * mix);
        d[2] = store(d[2] * (1.0f - mix) + s[2] * mix);
        d[3] = store(d[3] * (1.0f - mix) + s[3] * mix);
        // Alpha is taken over whole and not faded, so even mix 0 replaces the destination's alpha.
        d[0] = s[0];
    });
    return true;
}

namespace {

// The two-source mix: colour S m + T (1 - m) kept in float, alpha as a fraction.
struct Mixed
{
    // Left unrounded so that the later blend rounds once, not twice.
    float c[3];
    float a;
};
// Colour and alpha are mixed with the same m, and the colours are not weighted by their own alpha,
// so a transparent pixel still lends its colour. Alphas 255 and 0 at m = 0.5 give a = 0.5.
inline Mixed mixOf(const unsigned char* s, const unsigned char* t, float m)
{
    return Mixed{{s[1] * m + t[1] * (1.0f - m), s[2] * m + t[2] * (1.0f - m), s[3] * m + t[3] * (1.0f - m)},
                 (s[0] * m + t[0] * (1.0f - m)) / 255.0f};
}

inline void normalMixed(unsigned char* d, const Mixed& x, float opacity)
{
    const float a = x.a * opacity;
    d[1] = store(x.c[0] * a + d[1] * (1.0f - a));
    d[2] = store(x.c[1] * a + d[2] * (1.0f - a));
    d[3] = store(x.c[2] * a + d[3] * (1.0f - a));
    // Opacity weakens the colours above but not this union, unlike normal4, which passes on an
    // alpha already scaled by it.
    d[0] = unionAlpha(x.a, d[0]);
}

} // namespace

bool kwxBitmap::normal(const kwxBitmap* src, const kwxBitmap* src2, float mix, int x, int y, int w, int h, int sx, int sy, float opacity)
{
    if (src == nullptr || !src->Ok() || src2 == nullptr || !src2->Ok() || !src2->usable() || !usable())
        return false;
    if (src->m_width > m_width || src->m_height > m_height || src2->m_width != src->m_width || src2->m_height != src->m_height)
        return false;
    if (!src->usable())
        return false;
    // A size of -1 asks for the full destination size. The clip then cuts it to what the sources
    // and the start position allow.
    if (w == -1)
        w = m_width;
    if (h == -1)
        h = m_height;
    // Both sources are read from the same origin, which fits because they were just found to be
    // equal in size.
    Region r{x, y, w, h, sx, sy, sx, sy};
    if (!clipRegion(BlendSizes{m_width, m_height, src->m_width, src->m_height, true, src2->m_width, src2->m_height}, r))
        return true;
    forRegion2(*this, *src, *src2, r, [mix, opacity](unsigned char* d, const unsigned char* s, const unsigned char* t) {
        normalMixed(d, mixOf(s, t, mix), opacity);
    });
    return true;
}

bool kwxBitmap::add(const kwxBitmap* src, const kwxBitmap* src2, float mix, int x, int y, int w, int h, int sx, int sy, float opacity)
{
    if (src == nullptr || !src->Ok() || src2 == nullptr || !src2->Ok() || !src2->usable() || !usable())
        return false;
    if (src->m_width > m_width || src->m_height > m_height || src2->m_width != src->m_width || src2->m_height != src->m_height)
        return false;
    if (!src->usable())
        return false;
    // There is no -1 shorthand here: a width or height of -1 leaves an empty region, and the call
    // returns true without drawing.
    Region r{x, y, w, h, sx, sy, sx, sy};
    if (!clipRegion(BlendSizes{m_width, m_height, src->m_width, src->m_height, true, src2->m_width, src2->m_height}, r))
        return true;
    forRegion2(*this, *src, *src2, r, [mix, opacity](unsigned char* d, const unsigned char* s, const unsigned char* t) {
        const Mixed x = mixOf(s, t, mix);
        const float a = x.a * opacity;
        d[1] = store(d[1] + x.c[0] * a);
        d[2] = store(d[2] + x.c[1] * a);
        d[3] = store(d[3] + x.c[2] * a);
        d[0] = unionAlpha(x.a, d[0]);
    });
    return true;
}

// Two-source blend with a separate origin for each source. The sources must match each other in
// size but may be larger than this raster. With both 20 wide, sx = 0 and tx = 15, at most 5
// columns are drawn.
bool kwxBitmap::normal3(const kwxBitmap* src, const kwxBitmap* src2, float mix, int x, int y, int w, int h,
                        int sx, int sy, int tx, int ty, float opacity)
{
    if (src == nullptr || !src->Ok() || src2 == nullptr || !src2->Ok() || !src2->usable() || !usable())
        return false;
    if (src2->m_width != src->m_width || src2->m_height != src->m_height || !src->usable())
        return false;
    Region r{x, y, w, h, sx, sy, tx, ty};
    if (!clipRegion(BlendSizes{m_width, m_height, src->m_width, src->m_height, true, src2->m_width, src2->m_height}, r))
        return true;
    forRegion2(*this, *src, *src2, r, [mix, opacity](unsigned char* d, const unsigned char* s, const unsigned char* t) {
        normalMixed(d, mixOf(s, t, mix), opacity);
    });
    return true;
}

// Uses the other raster as a brightness map centred on 127 and takes over its alpha as it is. It
// must not be larger than this raster.
bool kwxBitmap::useOtherTransparencyAndBrightness(const kwxBitmap* other, int x, int y)
{
    if (other == nullptr || !other->Ok() || !usable() || other->m_width > m_width || other->m_height > m_height || !other->usable())
        return false;
    Region r{x, y, other->m_width, other->m_height, 0, 0, 0, 0};
    if (!clipRegion(BlendSizes{m_width, m_height, other->m_width, other->m_height}, r))
        return true;
    forRegion(*this, *other, r, [](unsigned char* d, const unsigned char* o) {
        // A map value of 127 changes nothing, 137 adds 20 and 117 takes away 20. The doubled
        // offset runs from -254 to 256, so the sum can leave the byte range before store.
        d[1] = store(d[1] + (o[1] - 127) * 2.0f);
        d[2] = store(d[2] + (o[2] - 127) * 2.0f);
        d[3] = store(d[3] + (o[3] - 127) * 2.0f);
        d[0] = o[0];
    });
    return true;
}

bool kwxBitmap::stretch(int, int, int, int, const kwxBitmap*, int, int, int, int, float)
{
    return true;
}
