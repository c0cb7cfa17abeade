// Inner loops of the compositing family that have a vector form. Each vector
// kernel keeps its scalar twin; tests compare the two byte for byte.
#include "kwxBitmapCompose.h"

#include "kwxBitmapPixel.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KWX_BITMAP_X86 1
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

#if KWX_BITMAP_X86
namespace {

// Four pixels at a time, channel-planar: the same single-precision operations
// in the same order as normalPixel, so the bytes agree exactly. store() is
// max(v, 0) (which also maps NaN to 0), min(., 255), then truncation.
inline __m128i storeBytes(__m128 v)
{
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(v);
}

void normalRowSse2(unsigned char* d, const unsigned char* s, int w, float opacity)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 op = _mm_set1_ps(opacity);
    int j = 0;
    for (; j + 4 <= w; j += 4, d += 16, s += 16) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128 sA = _mm_cvtepi32_ps(_mm_and_si128(sv, low));
        const __m128 sR = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(sv, 8), low));
        const __m128 sG = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(sv, 16), low));
        const __m128 sB = _mm_cvtepi32_ps(_mm_srli_epi32(sv, 24));
        const __m128 dA = _mm_cvtepi32_ps(_mm_and_si128(dv, low));
        const __m128 dR = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(dv, 8), low));
        const __m128 dG = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(dv, 16), low));
        const __m128 dB = _mm_cvtepi32_ps(_mm_srli_epi32(dv, 24));
        const __m128 as = _mm_div_ps(sA, k255);
        const __m128 a = _mm_mul_ps(as, op);
        const __m128 rest = _mm_sub_ps(one, a);
        const __m128 R = _mm_add_ps(_mm_mul_ps(sR, a), _mm_mul_ps(dR, rest));
        const __m128 G = _mm_add_ps(_mm_mul_ps(sG, a), _mm_mul_ps(dG, rest));
        const __m128 B = _mm_add_ps(_mm_mul_ps(sB, a), _mm_mul_ps(dB, rest));
        const __m128 ad = _mm_div_ps(dA, k255);
        const __m128 A = _mm_mul_ps(k255, _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(one, as), _mm_sub_ps(one, ad))));
        __m128i out = storeBytes(A);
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
    normalRowSse2(d, s, w - j, opacity);
}

} // namespace
#endif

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
    const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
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
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
    halveRowScalar(d, a, b, w - x);
}

} // namespace
#endif

void halveRowsWith(kwxSimdLevel level, kwxBitmap& dst, const kwxBitmap& src)
{
    for (int y = 0; y < dst.GetHeight(); ++y) {
#if KWX_BITMAP_X86
        if (level != kwxSimdLevel::scalar) {
            halveRowSse2(dst.at(0, y), src.at(0, 2 * y), src.at(0, 2 * y + 1), dst.GetWidth());
            continue;
        }
#endif
        halveRowScalar(dst.at(0, y), src.at(0, 2 * y), src.at(0, 2 * y + 1), dst.GetWidth());
    }
}

kwxSimdLevel kwxBestSimdLevel()
{
#if KWX_BITMAP_X86
    static const kwxSimdLevel best = __builtin_cpu_supports("avx2") ? kwxSimdLevel::avx2 : kwxSimdLevel::sse2;
    return best;
#else
    return kwxSimdLevel::scalar;
#endif
}

void normalRowsWith(kwxSimdLevel level, kwxBitmap& dst, const kwxBitmap& src, const Region& r, float opacity)
{
#if KWX_BITMAP_X86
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
