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

// Instruction-set levels of the vector kernels (SSE2 is the x86-64 baseline,
// AVX2 is chosen at run time when the processor has it).
enum class kwxSimdLevel
{
    scalar,
    sse2,
    avx2
};
kwxSimdLevel kwxBestSimdLevel();

// The region's rows copied, four bytes a pixel.
void copyRows(kwxBitmap& dst, const kwxBitmap& src, const Region& r);
// The alpha blend over the region (vector form where the processor has it).
void normalRows(kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity);
// The alpha blend with a chosen level (a level the processor lacks falls back).
void normalRowsWith(kwxSimdLevel level, kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity);
// The plain scalar alpha blend, the reference the vector form is checked with.
void normalRowsScalar(kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity);

// One destination row of the 2 x 2 halving from two source rows.
void halveRowScalar(unsigned char* d, const unsigned char* a, const unsigned char* b, int w);
// The whole halving (destination exactly half the source, both set up).
void halveRowsWith(kwxSimdLevel level, kwxBitmap& dst, const kwxBitmap& src);

// The rotation with overlay and background over the whole destination
// (sizes checked, g_fOneByLUT filled by the caller).
void rotateOverlayBackgroundWith(kwxSimdLevel level, kwxBitmap& dst, const kwxBitmap& src, const kwxBitmap& overlay,
                                 const kwxBitmap& background, float angle, float opacity);

} // namespace kwx_bitmap

// Entry k holds 1 / k for k = 1 to 255 and 1 for k = 0; filled by the first rotation.
extern float g_fOneByLUT[256];
extern bool g_oneBySetUp;
