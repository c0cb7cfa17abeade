#pragma once
// Internals of the compositing family shared with its vector kernels (not
// part of the raster's API).
#include "kwxBitmap.h"

namespace kwx_bitmap {

// A blend region: destination (x, y), size (w, h), source origins.
struct Region
{
    int x, y, w, h, sx, sy, tx, ty;
};

struct BlendSizes
{
    long long dstW, dstH, srcW, srcH;
    bool twoSources = false;
    long long src2W = 0, src2H = 0;
};

// The clip rule; false when the region is empty.
bool clipRegion(const BlendSizes& sizes, Region& region);

// The region's rows copied, four bytes a pixel.
void copyRows(kwxBitmap& dst, const kwxBitmap& src, const Region& r);
// The alpha blend over the region (vector form where the processor has it).
void normalRows(kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity);
// The plain scalar alpha blend, the reference the vector form is checked with.
void normalRowsScalar(kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity);

} // namespace kwx_bitmap
