// Inner loops of the compositing family that have a vector form. Each vector
// kernel keeps its scalar twin; tests compare the two byte for byte.
#include "kwxBitmapCompose.h"

#include "kwxBitmapPixel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Copies, blends, halves and rotates rows of 4-byte pixels, alpha in byte 0 and colours in bytes 1
// to 3, in plain C++ and in x86 vector form. A level argument picks the form, and vector rows pass
// leftover pixels down to the narrower form. A rotation computes its per-call constants, finds
// source and background points per pixel, fetches the pixels there, then blends. It reads
// g_fOneByLUT, which must be filled beforehand. Raster sizes and regions are not checked against
// each other here, so callers must pass ones that fit.
#define KWX_BITMAP_X86 1
#endif

namespace kwx_bitmap {

// The region must already be clipped to both rasters: a negative width would turn into a huge byte
// count in the cast. Rows go through memcpy, so source and destination rows must not overlap.
void copyRows(kwxBitmap& dst, const kwxBitmap& src, const Region& r)
{
    const std::size_t bytes = static_cast<std::size_t>(r.w) * 4;
    for (int i = 0; i < r.h; ++i)
        std::memcpy(dst.at(r.x, r.y + i), src.at(r.sx, r.sy + i), bytes);
}

namespace {

// Colours are mixed with a = source alpha * opacity. With alpha 255, opacity 0.5, source 200 and
// destination 100, a is 0.5 and the result is 100 + 50 = 150.
inline void normalPixel(unsigned char* d, const unsigned char* s, float opacity)
{
    const float as = s[0] / 255.0f;
    const float a = as * opacity;
    d[1] = store(s[1] * a + d[1] * (1.0f - a));
    d[2] = store(s[2] * a + d[2] * (1.0f - a));
    d[3] = store(s[3] * a + d[3] * (1.0f - a));
    const float ad = d[0] / 255.0f;
    // Union of the two coverages, 1 - (1 - as)(1 - ad). It uses as and not a, so opacity has no
    // effect on the stored alpha; an opaque source gives 255 at any opacity.
    d[0] = store(255.0f * (1.0f - (1.0f - as) * (1.0f - ad)));
}

} // namespace

// Row pointers are fetched anew through at() for each row, so the loop assumes nothing about the
// distance between rows, only that the pixels within one row are contiguous.
void normalRowsScalar(kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity)
{
    for (int i = 0; i < r.h; ++i) {
        unsigned char* d = dst.at(r.x, r.y + i);
        const unsigned char* s = src.at(r.sx, r.sy + i);
        for (int j = 0; j < r.w; ++j, d += 4, s += 4)
            normalPixel(d, s, opacity);
    }
}

#if KWX_BITMAP_X86
namespace {

// Four pixels at a time, channel-planar: the same single-precision operations
// in the same order as normalPixel, so the bytes agree exactly. store() is
// max(v, 0) (which also maps NaN to 0), min(., 255), then truncation.
inline __m128i storeBytes(__m128 v)
{
    // The operand order matters: _mm_max_ps returns its second operand when one is NaN, so v has
    // to come first for NaN to become 0. Limiting before the conversion also keeps large values
    // from turning into the integer overflow pattern.
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(v);
}

// Handles w pixels of one row, four per step, and finishes the last w % 4 with normalPixel. A
// width of 10 takes two vector steps and two scalar pixels.
void normalRowSse2(unsigned char* d, const unsigned char* s, int w, float opacity)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 op = _mm_set1_ps(opacity);
    int j = 0;
    for (; j + 4 <= w; j += 4, d += 16, s += 16) {
        // Unaligned loads, since a region may start at any pixel. On little-endian x86 byte 0
        // lands in the low bits of each 32-bit lane, so alpha needs no shift and the last colour
        // sits in the top byte.
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128 sA = _mm_cvtepi32_ps(_mm_and_si128(sv, low));
        const __m128 sR = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(sv, 8), low));
        const __m128 sG = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(sv, 16), low));
        // The logical shift by 24 fills with zeros, so no mask is needed here.
        const __m128 sB = _mm_cvtepi32_ps(_mm_srli_epi32(sv, 24));
        const __m128 dA = _mm_cvtepi32_ps(_mm_and_si128(dv, low));
        const __m128 dR = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(dv, 8), low));
        const __m128 dG = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(dv, 16), low));
        const __m128 dB = _mm_cvtepi32_ps(_mm_srli_epi32(dv, 24));
        const __m128 as = _mm_div_ps(sA, k255);
        const __m128 a = _mm_mul_ps(as, op);
        const __m128 rest = _mm_sub_ps(one, a);
        // Multiply and add stay separate instructions. A fused multiply-add would round once
        // instead of twice and could move a value across a whole number, changing the truncated
        // byte.
        const __m128 R = _mm_add_ps(_mm_mul_ps(sR, a), _mm_mul_ps(dR, rest));
        const __m128 G = _mm_add_ps(_mm_mul_ps(sG, a), _mm_mul_ps(dG, rest));
        const __m128 B = _mm_add_ps(_mm_mul_ps(sB, a), _mm_mul_ps(dB, rest));
        const __m128 ad = _mm_div_ps(dA, k255);
        const __m128 A = _mm_mul_ps(k255, _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(one, as), _mm_sub_ps(one, ad))));
        __m128i out = storeBytes(A);
        // storeBytes leaves each lane within 0 to 255, so the shifted channels occupy separate
        // bytes and can be joined with OR.
        out = _mm_or_si128(out, _mm_slli_epi32(storeBytes(R), 8));
        out = _mm_or_si128(out, _mm_slli_epi32(storeBytes(G), 16));
        out = _mm_or_si128(out, _mm_slli_epi32(storeBytes(B), 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    }
    for (; j < w; ++j, d += 4, s += 4)
        normalPixel(d, s, opacity);
}

// The same eight pixels at a time.
__attribute__((target("avx2"))) inline __m256i storeBytes8(__m256 v)
{
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(v);
}

// The target attribute allows AVX2 instructions in this function without building the whole file
// for them. It must run only on a CPU that has AVX2; normalRowsWith checks that before calling.
__attribute__((target("avx2"))) void normalRowAvx2(unsigned char* d, const unsigned char* s, int w, float opacity)
{
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256 k255 = _mm256_set1_ps(255.0f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 op = _mm256_set1_ps(opacity);
    int j = 0;
    for (; j + 8 <= w; j += 8, d += 32, s += 32) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        const __m256 sA = _mm256_cvtepi32_ps(_mm256_and_si256(sv, low));
        const __m256 sR = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(sv, 8), low));
        const __m256 sG = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(sv, 16), low));
        const __m256 sB = _mm256_cvtepi32_ps(_mm256_srli_epi32(sv, 24));
        const __m256 dA = _mm256_cvtepi32_ps(_mm256_and_si256(dv, low));
        const __m256 dR = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(dv, 8), low));
        const __m256 dG = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(dv, 16), low));
        const __m256 dB = _mm256_cvtepi32_ps(_mm256_srli_epi32(dv, 24));
        const __m256 as = _mm256_div_ps(sA, k255);
        const __m256 a = _mm256_mul_ps(as, op);
        const __m256 rest = _mm256_sub_ps(one, a);
        const __m256 R = _mm256_add_ps(_mm256_mul_ps(sR, a), _mm256_mul_ps(dR, rest));
        const __m256 G = _mm256_add_ps(_mm256_mul_ps(sG, a), _mm256_mul_ps(dG, rest));
        const __m256 B = _mm256_add_ps(_mm256_mul_ps(sB, a), _mm256_mul_ps(dB, rest));
        const __m256 ad = _mm256_div_ps(dA, k255);
        const __m256 A = _mm256_mul_ps(k255, _mm256_sub_ps(one, _mm256_mul_ps(_mm256_sub_ps(one, as), _mm256_sub_ps(one, ad))));
        __m256i out = storeBytes8(A);
        out = _mm256_or_si256(out, _mm256_slli_epi32(storeBytes8(R), 8));
        out = _mm256_or_si256(out, _mm256_slli_epi32(storeBytes8(G), 16));
        out = _mm256_or_si256(out, _mm256_slli_epi32(storeBytes8(B), 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
    }
    // The loop has already advanced d and s, so the 0 to 7 remaining pixels start right here. A
    // width of 15 is split into 8 here, then 4 and 3 in the SSE2 row.
    normalRowSse2(d, s, w - j, opacity);
}

} // namespace
#endif

// Averages 2 by 2 blocks from the source rows a and b, which must hold 2 * w pixels each. Every
// channel is averaged by itself, without weighting colour by alpha, and the shift rounds down: 1 +
// 1 + 1 + 0 gives 0.
void halveRowScalar(unsigned char* d, const unsigned char* a, const unsigned char* b, int w)
{
    for (int x = 0; x < w; ++x, d += 4, a += 8, b += 8)
        for (int k = 0; k < 4; ++k)
            d[k] = static_cast<unsigned char>((a[k] + a[k + 4] + b[k] + b[k + 4]) >> 2);
}

#if KWX_BITMAP_X86
namespace {

// Four destination pixels from two rows of eight source pixels: 16-bit sums
// (at most 1020), shifted right by 2, packed back to bytes.
inline __m128i halveFour(__m128i a, __m128i b)
{
    const __m128i zero = _mm_setzero_si128();
    // Widens the bytes to 16 bits and adds the two rows. s01 holds the column sums of source
    // pixels 0 and 1, s23 those of pixels 2 and 3.
    const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    // Regrouping puts pixels 0 and 2 in one register and 1 and 3 in the other, so a single add
    // joins the horizontal neighbours. One call therefore yields two destination pixels, still as
    // 16-bit channels.
    return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23)), 2);
}

void halveRowSse2(unsigned char* d, const unsigned char* a, const unsigned char* b, int w)
{
    int x = 0;
    for (; x + 4 <= w; x += 4, d += 16, a += 32, b += 32) {
        const __m128i lo = halveFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
        const __m128i hi = halveFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16)));
        // The averages are at most 255, so the saturating pack only narrows them. lo supplies
        // destination pixels 0 and 1, hi supplies 2 and 3.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
    halveRowScalar(d, a, b, w - x);
}

} // namespace
#endif

// The source needs at least twice the destination's width and height. An odd last column or row of
// the source is not read: a width of 5 halves to 2 and uses columns 0 to 3.
void halveRowsWith(kwxSimdLevel level, kwxBitmap& dst, const kwxBitmap& src)
{
    for (int y = 0; y < dst.GetHeight(); ++y) {
#if KWX_BITMAP_X86
        // There is no wider halving loop, so the avx2 level takes the SSE2 row too.
        if (level != kwxSimdLevel::scalar) {
            halveRowSse2(dst.at(0, y), src.at(0, 2 * y), src.at(0, 2 * y + 1), dst.GetWidth());
            continue;
        }
#endif
        halveRowScalar(dst.at(0, y), src.at(0, 2 * y), src.at(0, 2 * y + 1), dst.GetWidth());
    }
}

namespace {

// Per destination pixel of the rotation with overlay and background: the
// source point (u, v) and the background pixel, or false to skip the pixel.
struct RotationSetup
{
    // Sine, cosine and their squared sum, then the destination size, a sixteenth of its width and
    // its centre, as floats. Both forms of the rotation read these same values, so their rounding
    // starts out equal.
    float s, c, n, W, H, k16, cx, cy;
    // Source size, then destination size, kept as integers for the bounds tests.
    int SW, SH, w, h;
};

struct RotationPoint
{
    // These point straight into the source raster's pixels, so the raster must outlive the point.
    const unsigned char* p[4]; // footprint (i, j), (i, j + 1), (i + 1, j), (i + 1, j + 1)
    // Bilinear weights in the order of p; they add up to 1 apart from rounding.
    float w[4];
    const unsigned char* g; // background pixel or null
};

// Source point (u, v) and background point (bx, by) of destination pixel (x, y).
inline void rotationCoordinates(const RotationSetup& r, int x, int y, float& u, float& v, float& bx, float& by)
{
    // The source is addressed at twice the destination's resolution, the background at the same
    // resolution but shifted by k16. At angle 0 with W = H = 160, k16 is 10 and pixel (50, 60)
    // gives source point (100, 120) and background point (40, 50).
    const float s = r.s, c = r.c, n = r.n, W = r.W, H = r.H;
    const float x2 = 2.0f * x + 0.5f, y2 = 2.0f * y + 0.5f;
    // The vector loop in rotateOverlayBackgroundWith repeats these four formulas term by term. A
    // change of grouping here needs the same change there, or the two forms will round
    // differently.
    u = (c * (x2 + (c - 1.0f) * W) + s * (y2 + (s - 1.0f) * H)) / n - 0.5f;
    v = s * (W - 2.0f * x - 0.5f) + (H - 0.5f) + c * (y2 - H - s * (H - W));
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float k16 = r.k16, cx = r.cx, cy = r.cy;
    bx = (c * (fx + (c - 1.0f) * cx - k16) + s * (fy + (s - 1.0f) * cy - k16)) / n;
    by = s * (cx + k16 - fx) + cy + c * (fy - cy - s * (cy - cx) - k16);
}

// The footprint and background pixel at those points, or false to skip the pixel.
inline bool rotationPoint(const RotationSetup& r, const kwxBitmap& src, const kwxBitmap& background, float u, float v,
                          float bx, float by, RotationPoint& out)
{
    // Keeps two pixels clear of every source edge, so i + 1 and j + 1 stay inside. Written as a
    // negated test so that a NaN coordinate is skipped as well, before the conversion to int,
    // where it would be undefined.
    if (!(u >= 2.0f && u < static_cast<float>(r.SW - 2) && v >= 2.0f && v < static_cast<float>(r.SH - 2)))
        return false;
    const int i = static_cast<int>(u), j = static_cast<int>(v);
    const float fu = u - i, fv = v - j;
    out.p[0] = src.at(i, j);
    out.p[1] = src.at(i, j + 1);
    out.p[2] = src.at(i + 1, j);
    out.p[3] = src.at(i + 1, j + 1);
    // For u = 10.25 and v = 20.5 the fractions are 0.25 and 0.5, giving weights 0.375, 0.375,
    // 0.125 and 0.125.
    out.w[0] = (1.0f - fu) * (1.0f - fv);
    out.w[1] = (1.0f - fu) * fv;
    out.w[2] = fu * (1.0f - fv);
    out.w[3] = fu * fv;
    out.g = nullptr;
    // Nearest pixel by truncation; the tests before it keep the conversion defined.
    if (bx > -1.0f && by > -1.0f && bx < r.W && by < r.H) {
        // Truncation goes toward zero, so a point at -0.7 still lands on pixel 0. The limits are
        // the destination's size, so the background must be at least that large.
        const int gx = static_cast<int>(bx), gy = static_cast<int>(by);
        if (gx >= 0 && gy >= 0 && gx <= r.w - 1 && gy <= r.h - 1)
            out.g = background.at(gx, gy);
    }
    return true;
}

// Scales each weight by its pixel's alpha, so transparent neighbours add no colour. The sum S is
// the interpolated alpha on the 0 to 255 scale.
inline float alphaSum(const RotationPoint& f, float q[4])
{
    float S = 0.0f;
    for (int k = 0; k < 4; ++k) {
        q[k] = f.w[k] * f.p[k][0];
        S += q[k];
    }
    return S;
}

inline float oneBy(float S)
{
    // The reciprocal is looked up by the whole part of S: 127.6 uses 1/127. Below 1 the entry for
    // 0 is used, which setUpOneBy sets to 1, so nothing is divided by zero.
    const int idx = static_cast<int>(S);
    return g_fOneByLUT[idx < 0 ? 0 : (idx > 255 ? 255 : idx)];
}

void rotatePixelScalar(unsigned char* d, const unsigned char* o, const RotationPoint& f, float opacity)
{
    float q[4];
    const float S = alphaSum(f, q);
    const float inv = oneBy(S);
    float P[3];
    for (int ch = 0; ch < 3; ++ch) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
            sum += q[k] * f.p[k][ch + 1];
        // Undoes the alpha weighting. Because the divisor was truncated, P can exceed 255: S = 1.9
        // with colour 200 gives 380. It is limited only after the blend.
        P[ch] = sum * inv;
    }
    const float a = S / 255.0f * opacity;
    // The overlay is scaled by the rotated picture's own coverage, so it shows only where that
    // picture does.
    const float ov = o[0] / 255.0f * a;
    for (int k = 0; k < 3; ++k) {
        float B = d[k + 1];
        if (f.g != nullptr) {
            // The background is first blended over the destination, and the rotated picture then
            // goes on top of that. Where no background pixel was found, B stays the destination
            // colour.
            const float ga = f.g[0] / 255.0f * opacity;
            B = d[k + 1] * (1.0f - ga) + f.g[k + 1] * ga;
        }
        // With a = 1, ov = 0.2, P = 100 and an overlay colour of 200 this gives 80 + 40 = 120. The
        // order of the additions is shared with rotatePixelSse2 and affects the last bit.
        d[k + 1] = store(P[k] * a * (1.0f - ov) + o[k + 1] * ov + B * (1.0f - a));
    }
}

#if KWX_BITMAP_X86
// One pixel's four bytes as floats (alpha, red, green, blue).
inline __m128 pixelFloats(const unsigned char* p)
{
    std::uint32_t word;
    // Copies exactly four bytes, so the last pixel of a raster can be read without running past
    // it, whatever its alignment.
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
    return _mm_cvtepi32_ps(v);
}

// The scalar pixel's arithmetic with the three colour channels in vector
// lanes, each lane's operations in the scalar order; the alpha lane is
// computed and thrown away (the destination's alpha never changes).
void rotatePixelSse2(unsigned char* d, const unsigned char* o, const RotationPoint& f, float opacity)
{
    float q[4];
    const float S = alphaSum(f, q);
    const float inv = oneBy(S);
    // Starts from the first product where the scalar loop starts from 0; adding a non-negative
    // product to zero changes nothing, so the sums agree.
    __m128 sum = _mm_mul_ps(_mm_set1_ps(q[0]), pixelFloats(f.p[0]));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(q[1]), pixelFloats(f.p[1])));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(q[2]), pixelFloats(f.p[2])));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(q[3]), pixelFloats(f.p[3])));
    const __m128 P = _mm_mul_ps(sum, _mm_set1_ps(inv));
    const float a = S / 255.0f * opacity;
    const float ov = o[0] / 255.0f * a;
    const __m128 D = pixelFloats(d);
    __m128 B = D;
    if (f.g != nullptr) {
        const float ga = f.g[0] / 255.0f * opacity;
        B = _mm_add_ps(_mm_mul_ps(D, _mm_set1_ps(1.0f - ga)), _mm_mul_ps(pixelFloats(f.g), _mm_set1_ps(ga)));
    }
    const __m128 t = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(P, _mm_set1_ps(a)), _mm_set1_ps(1.0f - ov)),
                                           _mm_mul_ps(pixelFloats(o), _mm_set1_ps(ov))),
                                _mm_mul_ps(B, _mm_set1_ps(1.0f - a)));
    const __m128i bytes = storeBytes(t);
    // Two packs narrow the four lanes to bytes in the low 32 bits. The values are already within 0
    // to 255, so neither pack alters them.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
    std::uint32_t word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
    // Puts the destination's alpha back in the low byte, replacing the one computed in lane 0.
    word = (word & 0xFFFFFF00u) | d[0];
    std::memcpy(d, &word, 4);
}
#endif

} // namespace

void rotateOverlayBackgroundWith(kwxSimdLevel level, kwxBitmap& dst, const kwxBitmap& src, const kwxBitmap& overlay,
                                 const kwxBitmap& background, float angle, float opacity)
{
    RotationSetup r;
    r.s = std::sin(angle);
    r.c = std::cos(angle);
    // Equal to 1 apart from rounding. Both forms divide by it, so leaving it out of one could
    // shift a coordinate by its last bit.
    r.n = r.s * r.s + r.c * r.c;
    r.W = static_cast<float>(dst.GetWidth());
    r.H = static_cast<float>(dst.GetHeight());
    r.k16 = 0.0625f * r.W;
    r.cx = 0.5f * r.W;
    r.cy = 0.5f * r.H;
    r.SW = src.GetWidth();
    r.SH = src.GetHeight();
    r.w = dst.GetWidth();
    r.h = dst.GetHeight();
#if KWX_BITMAP_X86
    if (level != kwxSimdLevel::scalar) {
        // Coordinates of four pixels at once, each lane in the scalar order of operations.
        const float s = r.s, c = r.c, n = r.n, W = r.W, H = r.H;
        const __m128 vc = _mm_set1_ps(c), vs = _mm_set1_ps(s), vn = _mm_set1_ps(n);
        const __m128 two = _mm_set1_ps(2.0f), half = _mm_set1_ps(0.5f);
        // Subexpressions that do not depend on x are computed once, grouped as in
        // rotationCoordinates, so each keeps the rounding it has there.
        const __m128 cW = _mm_set1_ps((c - 1.0f) * W), vW = _mm_set1_ps(W), hMinusHalf = _mm_set1_ps(H - 0.5f);
        const __m128 cCx = _mm_set1_ps((c - 1.0f) * r.cx), k16 = _mm_set1_ps(r.k16), cxk = _mm_set1_ps(r.cx + r.k16);
        const __m128 vcy = _mm_set1_ps(r.cy);
        for (int y = 0; y < r.h; ++y) {
            const float y2 = 2.0f * y + 0.5f, fy = static_cast<float>(y);
            const __m128 sTerm = _mm_set1_ps(s * (y2 + (s - 1.0f) * H));
            const __m128 vRow = _mm_set1_ps(y2 - H - s * (H - W));
            const __m128 bRow = _mm_set1_ps(s * (fy + (s - 1.0f) * r.cy - r.k16));
            const __m128 byRow = _mm_set1_ps(fy - r.cy - s * (r.cy - r.cx) - r.k16);
            unsigned char* d = dst.at(0, y);
            const unsigned char* o = overlay.at(0, y);
            int x = 0;
            for (; x < r.w; x += 4) {
                // The last step may run past the right edge. Those lanes only produce coordinates;
                // the lanes count below keeps them from touching pixels. A width of 10 uses 4, 4
                // and 2 lanes.
                const __m128 X = _mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3));
                const __m128 X2 = _mm_add_ps(_mm_mul_ps(two, X), half);
                const __m128 U = _mm_sub_ps(_mm_div_ps(_mm_add_ps(_mm_mul_ps(vc, _mm_add_ps(X2, cW)), sTerm), vn), half);
                const __m128 V = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vs, _mm_sub_ps(_mm_sub_ps(vW, _mm_mul_ps(two, X)), half)), hMinusHalf),
                                            _mm_mul_ps(vc, vRow));
                const __m128 BX = _mm_div_ps(_mm_add_ps(_mm_mul_ps(vc, _mm_sub_ps(_mm_add_ps(X, cCx), k16)), bRow), vn);
                const __m128 BY = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vs, _mm_sub_ps(cxk, X)), vcy), _mm_mul_ps(vc, byRow));
                alignas(16) float u[4], v[4], bx[4], by[4];
                _mm_store_ps(u, U);
                _mm_store_ps(v, V);
                _mm_store_ps(bx, BX);
                _mm_store_ps(by, BY);
                const int lanes = r.w - x < 4 ? r.w - x : 4;
                for (int k = 0; k < lanes; ++k) {
                    RotationPoint f;
                    // A skipped pixel keeps what the destination already held. The overlay is not
                    // rotated: it is read at the destination's own position.
                    if (rotationPoint(r, src, background, u[k], v[k], bx[k], by[k], f))
                        rotatePixelSse2(d + 4 * (x + k), o + 4 * (x + k), f, opacity);
                }
            }
        }
        return;
    }
#endif
    (void)level;
    for (int y = 0; y < r.h; ++y) {
        unsigned char* d = dst.at(0, y);
        const unsigned char* o = overlay.at(0, y);
        for (int x = 0; x < r.w; ++x, d += 4, o += 4) {
            float u, v, bx, by;
            rotationCoordinates(r, x, y, u, v, bx, by);
            RotationPoint f;
            if (rotationPoint(r, src, background, u, v, bx, by, f))
                rotatePixelScalar(d, o, f, opacity);
        }
    }
}

kwxSimdLevel kwxBestSimdLevel()
{
#if KWX_BITMAP_X86
    // The CPU is asked once, on the first call, and the answer is kept. An x86 CPU without AVX2
    // gets sse2.
    static const kwxSimdLevel best = __builtin_cpu_supports("avx2") ? kwxSimdLevel::avx2 : kwxSimdLevel::sse2;
    return best;
#else
    return kwxSimdLevel::scalar;
#endif
}

void normalRowsWith(kwxSimdLevel level, kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity)
{
#if KWX_BITMAP_X86
    // Asking for avx2 is not enough, the CPU must have it too; otherwise the request drops to the
    // SSE2 rows instead of running instructions the CPU cannot execute.
    if (level == kwxSimdLevel::avx2 && kwxBestSimdLevel() == kwxSimdLevel::avx2) {
        for (int i = 0; i < r.h; ++i)
            normalRowAvx2(dst.at(r.x, r.y + i), src.at(r.sx, r.sy + i), r.w, opacity);
        return;
    }
    if (level != kwxSimdLevel::scalar) {
        for (int i = 0; i < r.h; ++i)
            normalRowSse2(dst.at(r.x, r.y + i), src.at(r.sx, r.sy + i), r.w, opacity);
        return;
    }
#endif
    (void)level;
    normalRowsScalar(dst, src, r, opacity);
}

void normalRows(kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity)
{
    normalRowsWith(kwxBestSimdLevel(), dst, src, r, opacity);
}

} // namespace kwx_bitmap
