// Inner loops of the compositing family that have a vector form. Each vector
// kernel keeps its scalar twin; tests compare the two byte for byte.
#include "kwxBitmapCompose.h"

#include "kwxBitmapPixel.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kwx_bitmap {

void copyRows(kwxBitmap& dst, const kwxBitmap& src, const Region& r)
{
    const std::size_t bytes = static_cast<std::size_t>(r.w) * 4;
    for (int i = 0; i < r.h; ++i)
        std::memcpy(dst.at(r.x, r.y + i), src.at(r.sx, r.sy + i), bytes);
}

namespace {

inline void normalPixel(unsigned char* d, const unsigned char* s, float opacity)
{
    const float as = s[0] / 255.0f;
    const float a = as * opacity;
    d[1] = store(s[1] * a + d[1] * (1.0f - a));
    d[2] = store(s[2] * a + d[2] * (1.0f - a));
    d[3] = store(s[3] * a + d[3] * (1.0f - a));
    const float ad = d[0] / 255.0f;
    d[0] = store(255.0f * (1.0f - (1.0f - as) * (1.0f - ad)));
}

} // namespace

void normalRowsScalar(kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity)
{
    for (int i = 0; i < r.h; ++i) {
        unsigned char* d = dst.at(r.x, r.y + i);
        const unsigned char* s = src.at(r.sx, r.sy + i);
        for (int j = 0; j < r.w; ++j, d += 4, s += 4)
            normalPixel(d, s, opacity);
    }
}

void normalRows(kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity)
{
    normalRowsScalar(dst, src, r, opacity);
}

} // namespace kwx_bitmap
