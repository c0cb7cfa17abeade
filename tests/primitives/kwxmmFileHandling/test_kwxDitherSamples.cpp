/*
 * Checks the conversion of audio samples between numbered formats, into 32-bit float and back down
 * to packed integers or scaled floats. The reading table goes through toFloat, one sample at a
 * time, the tests of errorDown look at the writing side, and the round trips join both directions
 * through dither. A converter keeps a rounding error per channel from one call to the next, so
 * tests create a new object where a fresh start matters. The last test covers the static helpers
 * that find zero crossings and scale down passages above full scale.
 */
#include "kwxDitherSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Converts a single mono sample. The bytes must hold at least one whole sample of the given
// format, and the start value of -99 is no expected result, so an output left unwritten fails the
// caller's comparison.
float toFloat(int code, std::vector<unsigned char> bytes)
{
    kwxDitherSamples d(code, KWX_SF_FLOAT32);
    float out = -99.0f;
    EXPECT_TRUE(d.dither(bytes.data(), &out, 1, 1));
    return out;
}

} // namespace

TEST(kwxDitherSamples, ReadingTableOfEveryFormat)
{
    struct Case
    {
        int code;
        std::vector<unsigned char> bytes;
        double expected;
    };
    // Full scale of the wide integer formats is 32767 * 65536, or 0x7FFF0000, and not 2^31 - 1. A
    // 16-bit maximum moved to the upper half thus reads as exactly 1.0, as the rows for codes 11
    // and 12 show.
    const double fs = 2147418112.0;
    const float half = 0.5f, quarter = -0.25f;
    unsigned char f32[4], f32s[4];
    std::memcpy(f32, &half, 4);
    // The same value with its bytes reversed is the input for the swapped codes, 14 here and 20
    // below.
    for (int k = 0; k < 4; ++k)
        f32s[k] = f32[3 - k];
    const double dq = -0.25;
    unsigned char f64[8], f64s[8];
    std::memcpy(f64, &dq, 8);
    for (int k = 0; k < 8; ++k)
        f64s[k] = f64[7 - k];
    // Codes 15 and 17 hold floats that are not scaled to 1: 4194304 / 2^23 is 0.5, and -16383.5 /
    // 32767 is -0.5.
    const float scaled23 = 4194304.0f, scaled32767 = -16383.5f;
    unsigned char s23[4], s32767[4];
    std::memcpy(s23, &scaled23, 4);
    std::memcpy(s32767, &scaled32767, 4);
    (void)quarter;
    // Unsigned 8-bit samples are centred on 127 and divided by 128, so 0 gives -127/128 =
    // -0.9921875 and 255 gives 1.0. Three-byte samples fill the upper bytes of a 32-bit value,
    // which is why the bytes 01 00 00 of code 9 count as 256.
    const Case cases[] = {
        {1, {127}, 0.0},
        {1, {255}, 1.0},
        {1, {0}, -0.9921875},
        {2, {0x80}, -1.0},
        {2, {0x40}, 0.5},
        {3, {0x00, 0x80}, -32768.0 / 32767.0}, // -1.0000305
        {3, {0xFF, 0x7F}, 1.0},
        {4, {0x80, 0x00}, -32768.0 / 32767.0},
        {5, {0x00, 0x00, 0x40}, 1073741824.0 / fs},
        {7, {0x00, 0x00, 0xC0}, -1073741824.0 / fs},
        {9, {0x00, 0x00, 0x80}, -2147483648.0 / fs}, // -1.0000305
        {9, {0x01, 0x00, 0x00}, 256.0 / fs},
        {10, {0x80, 0x00, 0x00}, -2147483648.0 / fs},
        {11, {0x00, 0x00, 0xFF, 0x7F}, 2147418112.0 / fs},
        {12, {0x7F, 0xFF, 0x00, 0x00}, 1.0},
        {13, {f32[0], f32[1], f32[2], f32[3]}, 0.5},
        {14, {f32s[0], f32s[1], f32s[2], f32s[3]}, 0.5},
        {15, {s23[0], s23[1], s23[2], s23[3]}, 0.5},
        {17, {s32767[0], s32767[1], s32767[2], s32767[3]}, -0.5},
        {19, {f64[0], f64[1], f64[2], f64[3], f64[4], f64[5], f64[6], f64[7]}, -0.25},
        {20, {f64s[0], f64s[1], f64s[2], f64s[3], f64s[4], f64s[5], f64s[6], f64s[7]}, -0.25},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(toFloat(c.code, c.bytes), static_cast<float>(c.expected)) << "code " << c.code;
    // The lowest integer is not clipped to -1 when read: -32768 / 32767 lies about 3e-5 beyond it,
    // far more than the tolerance.
    EXPECT_NEAR(toFloat(9, {0x00, 0x00, 0x80}), -1.0000305f, 1e-7f);
    EXPECT_NEAR(toFloat(3, {0x00, 0x80}), -1.0000305f, 1e-7f);
}

TEST(kwxDitherSamples, SampleSizes)
{
    // Indexed by format code. Code 0 has no format of its own in the reading table but still
    // reports one byte, and so does an unknown code such as 200.
    const int sizes[21] = {1, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 8, 8};
    for (int code = 0; code <= 20; ++code)
        EXPECT_EQ(kwxDitherSamples::getBytesSizeOfSampleFormat(static_cast<unsigned char>(code)), sizes[code]) << code;
    EXPECT_EQ(kwxDitherSamples::getBytesSizeOfSampleFormat(200), 1);
}

TEST(kwxDitherSamples, SixteenBitErrorFeedbackCarriesTheClippingError)
{
    kwxDitherSamples d(KWX_SF_FLOAT32, KWX_SF_PCM16);
    const float in[2] = {1.0f, 0.0f};
    std::int16_t out[2] = {};
    ASSERT_TRUE(d.errorDown(in, out, 1, 1));
    // 1.0 scales to 32767, the output stops at 32766, and the missing 1 is kept as the error of
    // channel 0.
    EXPECT_EQ(out[0], 32766);
    EXPECT_FLOAT_EQ(d.getError(0), 1.0f);
    // The next sample of that channel gets the error: 0 + 1 truncates to 1, error 0.
    ASSERT_TRUE(d.errorDown(in + 1, out + 1, 1, 1));
    EXPECT_EQ(out[1], 1);
    EXPECT_FLOAT_EQ(d.getError(0), 0.0f);

    // Truncation toward zero with the rest fed forward: 0.3 LSB per sample.
    kwxDitherSamples e(KWX_SF_FLOAT32, KWX_SF_PCM16);
    // Each sample alone would truncate to 0 and the sum would be 0. With the rest carried on, the
    // running value passes 1 at the fourth, seventh and tenth sample, which makes 3.
    std::vector<float> x(10, 0.3f / 32767.0f);
    std::vector<std::int16_t> y(10);
    ASSERT_TRUE(e.errorDown(x.data(), y.data(), 10, 1));
    int sum = 0;
    for (auto v : y)
        sum += v;
    EXPECT_EQ(sum, 3);

    // 8-bit limits: unsigned 0..255 around 127, signed -127..127.
    kwxDitherSamples u(KWX_SF_FLOAT32, KWX_SF_PCM8U), s(KWX_SF_FLOAT32, KWX_SF_PCM8S);
    const float big[2] = {2.0f, -2.0f};
    unsigned char ub[2], sb[2];
    // One frame of two channels tests the upper limit on channel 0 and the lower limit on channel
    // 1 in a single call.
    ASSERT_TRUE(u.errorDown(big, ub, 1, 2));
    ASSERT_TRUE(s.errorDown(big, sb, 1, 2));
    EXPECT_EQ(ub[0], 255);
    EXPECT_EQ(ub[1], 0);
    EXPECT_EQ(static_cast<signed char>(sb[0]), 127);
    EXPECT_EQ(static_cast<signed char>(sb[1]), -127);
}

TEST(kwxDitherSamples, WideFormatsClipAtPointNineNine)
{
    kwxDitherSamples d(KWX_SF_FLOAT32, KWX_SF_PCM32);
    const float in[3] = {1.5f, -1.5f, 0.25f};
    std::int32_t out[3];
    ASSERT_TRUE(d.errorDown(in, out, 3, 1));
    // The limit is built from the float 0.99f widened to double, which is not quite 0.99; the
    // double constant would give a different integer.
    const std::int32_t clip = static_cast<std::int32_t>(static_cast<double>(0.99f) * 2147418112.0);
    EXPECT_EQ(out[0], clip);
    EXPECT_EQ(out[1], -clip);
    EXPECT_EQ(out[2], static_cast<std::int32_t>(0.25 * 2147418112.0));

    kwxDitherSamples t(KWX_SF_FLOAT32, KWX_SF_PCM24);
    unsigned char b[3];
    const float q = 0.25f;
    ASSERT_TRUE(t.errorDown(&q, b, 1, 1));
    // A 24-bit sample is the upper three bytes of the 32-bit value, lowest first. 0.25 gives
    // 0x1FFFC000, so the bytes are C0, FF and 1F.
    const std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::int32_t>(0.25 * 2147418112.0));
    EXPECT_EQ(b[0], (v >> 8) & 0xFF);
    EXPECT_EQ(b[1], (v >> 16) & 0xFF);
    EXPECT_EQ(b[2], v >> 24);

    // Non-finite input writes silence instead of undefined conversions.
    const float nan = std::nanf("");
    // The output still holds the clipped value from above, so reading 0 proves that the sample was
    // really written.
    ASSERT_TRUE(d.errorDown(&nan, out, 1, 1));
    EXPECT_EQ(out[0], 0);
}

TEST(kwxDitherSamples, RoundTripsThroughEveryFormat)
{
    std::vector<float> x(300);
    // The peak of 0.9 stays below the 0.99 limit of the wide formats, so clipping cannot disturb
    // the comparison.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.9f * std::sin(0.05f * static_cast<float>(i));
    struct Case
    {
        int code;
        float tolerance;
    };
    // Integer formats are allowed about two of their steps, since truncation and the carried error
    // both shift a sample: 1/64 for 8 bits, 1/16000 for 16 bits.
    const Case cases[] = {{1, 1.0f / 64}, {2, 1.0f / 64}, {3, 1.0f / 16000}, {4, 1.0f / 16000}, {6, 1e-6f},
                          {9, 1e-6f}, {10, 1e-6f}, {11, 1e-6f}, {12, 1e-6f}, {15, 0.0f}, {16, 0.0f},
                          {17, 1e-7f}, {19, 0.0f}, {20, 0.0f}};
    for (const Case& c : cases) {
        // Eight bytes per sample is the widest format, so one size fits each code in the table.
        std::vector<unsigned char> packed(x.size() * 8);
        kwxDitherSamples down(KWX_SF_FLOAT32, c.code), up(c.code, KWX_SF_FLOAT32);
        ASSERT_TRUE(down.dither(x.data(), packed.data(), 150, 2)) << c.code;
        std::vector<float> back(x.size());
        ASSERT_TRUE(up.dither(packed.data(), back.data(), 150, 2)) << c.code;
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(back[i], x[i], c.tolerance + 1e-7f) << "code " << c.code << " sample " << i;
    }
}

TEST(kwxDitherSamples, ChunkingAndRefusals)
{
    // 300 frames run in chunks of 128, 128 and 44; the result equals one long conversion.
    std::vector<std::int16_t> src(600);
    // The values climb from -20000 to 32671 and wrap to -32768 at index 544, so the lowest 16-bit
    // value is covered too.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::int16_t>(i * 97 - 20000);
    // The fill value lies outside the range of the results, so a frame skipped at a chunk border
    // stands out.
    std::vector<float> dst(600, -5.0f);
    kwxDitherSamples d(KWX_SF_PCM16, KWX_SF_FLOAT32);
    ASSERT_TRUE(d.dither(src.data(), dst.data(), 300, 2));
    for (size_t i = 0; i < src.size(); ++i)
        EXPECT_FLOAT_EQ(dst[i], static_cast<float>(src[i] / 32767.0));

    // Destination 14 is refused by errorDown after the first chunk.
    std::vector<unsigned char> out(1200, 0xAA);
    kwxDitherSamples bad(KWX_SF_PCM16, KWX_SF_FLOAT32_SW);
    EXPECT_FALSE(bad.dither(src.data(), out.data(), 300, 2));
    // The fill byte is still there, so the refusal came before the first sample was stored.
    EXPECT_EQ(out[0], 0xAA);

    // Equal codes on the same buffer: nothing changes.
    kwxDitherSamples same(KWX_SF_PCM16, KWX_SF_PCM16);
    std::vector<std::int16_t> copy = src;
    EXPECT_TRUE(same.dither(copy.data(), copy.data(), 300, 2));
    EXPECT_EQ(copy, src);

    kwxDitherSamples unknown(42, KWX_SF_FLOAT32);
    EXPECT_FALSE(unknown.dither(src.data(), dst.data(), 1, 1));
    EXPECT_FALSE(d.dither(src.data(), dst.data(), 1, 25)) << "at most 24 channels";
    // Zero frames are a success with nothing to do, unlike an unknown code or too many channels.
    EXPECT_TRUE(d.dither(src.data(), dst.data(), 0, 2));
}

TEST(kwxDitherSamples, ZeroCrossingsAndSoftClipping)
{
    const float s[4] = {0.5f, 0.2f, 0.0f, -0.1f};
    // findFirstZero stops at the sample that is exactly 0, index 2. findNextZero from index 0 goes
    // on to index 3, where the sign has turned, and returns -1 when nothing follows.
    EXPECT_EQ(kwxDitherSamples::findFirstZero(s, 4, 1), 2);
    EXPECT_EQ(kwxDitherSamples::findNextZero(s, 0, 4, 1), 3);
    EXPECT_EQ(kwxDitherSamples::findNextZero(s, 3, 4, 1), -1);
    const float z[2] = {0.0f, 1.0f};
    EXPECT_EQ(kwxDitherSamples::findFirstZero(z, 2, 1), 0);

    // Scaling works on the passage between zero crossings: the peak of 2.0 halves its neighbour
    // 1.0 as well, which keeps the shape of the wave, while -0.5 in the next passage stays as it
    // is.
    float w[5] = {0.0f, 2.0f, 1.0f, -0.5f, 0.5f};
    EXPECT_TRUE(kwxDitherSamples::softClipping(w, 5, 1));
    const float expected[5] = {0.0f, 1.0f, 0.5f, -0.5f, 0.5f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(w[i], expected[i]) << i;
    float quiet[3] = {0.1f, -0.2f, 0.3f};
    EXPECT_FALSE(kwxDitherSamples::softClipping(quiet, 3, 1));

    // With a step of 2 only 3, -1 and 2 belong to the channel. The 9s of the other channel must
    // neither count for the peak nor be changed.
    float strided[6] = {3.0f, 9.0f, -1.0f, 9.0f, 2.0f, 9.0f};
    EXPECT_FLOAT_EQ(kwxDitherSamples::getMaxValue(strided, 0, 3, 2), 3.0f);
    // The gain is one over the given peak, so 4.0 yields 0.25 and the sample 2.0 becomes 0.5. A
    // peak within full scale, as in the last call, gives a gain of 1.
    EXPECT_FLOAT_EQ(kwxDitherSamples::compressThisSegment(strided, 0, 3, 4.0f, 2), 0.25f);
    EXPECT_FLOAT_EQ(strided[4], 0.5f);
    EXPECT_FLOAT_EQ(strided[1], 9.0f);
    EXPECT_FLOAT_EQ(kwxDitherSamples::compressThisSegment(strided, 0, 3, 0.5f, 2), 1.0f);
}
