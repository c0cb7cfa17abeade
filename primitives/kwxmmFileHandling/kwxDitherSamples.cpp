/*
 * Converts blocks of interleaved audio samples by way of floats held in the object's work buffers.
 * Equal formats are copied; otherwise each chunk is swapped to native byte order, decoded to
 * float, encoded and swapped again if the target needs it. The truncation remainders and the
 * buffers belong to the object, so one object must not run two conversions at once. Separate
 * static helpers scale down overloaded float signals between sign changes.
 */
#include "kwxDitherSamples.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

bool isKnown(int code) { return code >= 1 && code <= 20; }

// Puts the three little-endian bytes in the top of a 32-bit word, so the sign bit of p[2] becomes
// the sign of the result and the 32-bit full scale serves here too. Bytes 00 00 40 give
// 0x40000000, about 0.5 after the division.
std::int32_t read24(const unsigned char* p)
{
    const std::uint32_t u = (static_cast<std::uint32_t>(p[2]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
                            (static_cast<std::uint32_t>(p[0]) << 8);
    return static_cast<std::int32_t>(u);
}

template <typename T>
T loadRaw(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void storeRaw(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

// Truncation toward zero of a value already known to lie in the int32 range.
std::int32_t truncateScaled(float x)
{
    // The clamp keeps the product inside int32: 1.0 is stored as about 2126 million. NaN would
    // pass both tests, so callers run finiteOrZero first.
    if (x > 0.99f)
        x = 0.99f;
    if (x < -0.99f)
        x = -0.99f;
    return static_cast<std::int32_t>(static_cast<double>(x) * kwxDitherSamples::kFullScale32);
}

} // namespace

kwxDitherSamples::~kwxDitherSamples() = default;

// Call this between unrelated streams, or the remainder left by one is added to the first samples
// of the next.
void kwxDitherSamples::resetError()
{
    for (float& e : fError)
        e = 0.0f;
}

int kwxDitherSamples::getBytesSizeOfSampleFormat(unsigned char code)
{
    switch (code) {
    case 1: case 2: return 1;
    case 3: case 4: return 2;
    case 5: case 6: case 7: case 8: case 9: case 10: return 3;
    case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: return 4;
    case 19: case 20: return 8;
    // Unknown codes also answer 1, so the result cannot tell whether a code is valid.
    default: return 1;
    }
}

bool kwxDitherSamples::dither(const void* source, void* destination, int frames, int channels)
{
    if (sourceFormat == destinationFormat) {
        if (frames < 1 || channels < 1 || source == destination)
            return true;
        if (source == nullptr || destination == nullptr)
            return false;
        const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) *
                              static_cast<std::size_t>(getBytesSizeOfSampleFormat(static_cast<unsigned char>(sourceFormat)));
        std::memmove(destination, source, n);
        return true;
    }
    return ditherFunction(source, destination, frames, channels);
}

bool kwxDitherSamples::ditherFunction(const void* source, void* destination, int frames, int channels)
{
    if (frames < 1)
        return true;
    // The channel limit protects the work buffers and fError: a chunk holds at most 128 * 24 =
    // 3072 samples.
    if (channels < 1 || channels > kMaxChannels || source == nullptr || destination == nullptr)
        return false;
    const int srcBytes = getBytesSizeOfSampleFormat(static_cast<unsigned char>(sourceFormat));
    const int dstBytes = getBytesSizeOfSampleFormat(static_cast<unsigned char>(destinationFormat));
    const unsigned char* src = static_cast<const unsigned char*>(source);
    unsigned char* dst = static_cast<unsigned char*>(destination);
    for (int done = 0; done < frames;) {
        const int n = frames - done < kChunkFrames ? frames - done : kChunkFrames;
        const int count = n * channels;
        // Source and destination advance by different byte counts: after 128 stereo frames from
        // 16-bit to 24-bit, the offsets are 512 and 768.
        const std::size_t srcOffset = static_cast<std::size_t>(done) * channels * srcBytes;
        const std::size_t dstOffset = static_cast<std::size_t>(done) * channels * dstBytes;
        if (sourceFormat == KWX_SF_FLOAT32) {
            std::memcpy(workFloats, src + srcOffset, sizeof(float) * static_cast<std::size_t>(count));
        } else {
            std::memcpy(workBytes, src + srcOffset, static_cast<std::size_t>(count) * srcBytes);
            swapBetweenNativeStream(workBytes, sourceFormat, n, channels);
            // An unknown source code fails here and an unknown destination code in errorDown, both
            // in the first chunk before any output is written.
            if (!truncateSuper(workBytes, workFloats, n, channels))
                return false;
        }
        if (destinationFormat == KWX_SF_FLOAT32) {
            std::memcpy(dst + dstOffset, workFloats, sizeof(float) * static_cast<std::size_t>(count));
        } else {
            if (!errorDown(workFloats, dst + dstOffset, n, channels))
                return false;
            swapBetweenNativeStream(dst + dstOffset, destinationFormat, n, channels);
        }
        done += n;
    }
    return true;
}

bool kwxDitherSamples::truncateSuper(const void* source, float* destination, int frames, int channels)
{
    if (!isKnown(sourceFormat))
        return false;
    if (frames < 1 || channels < 1)
        return true;
    const unsigned char* p = static_cast<const unsigned char*>(source);
    const int count = frames * channels;
    const int size = getBytesSizeOfSampleFormat(static_cast<unsigned char>(sourceFormat));
    for (int i = 0; i < count; ++i, p += size) {
        float v = 0.0f;
        switch (sourceFormat) {
        // Byte 127 is silence, and 191 gives 64 / 128 = 0.5; errorDown uses the same offset and
        // scale.
        case 1: v = (static_cast<float>(p[0]) - 127.0f) * 0.0078125f; break;
        case 2: v = static_cast<float>(static_cast<signed char>(p[0])) * 0.0078125f; break;
        case 3: case 4: v = static_cast<float>(loadRaw<std::int16_t>(p) / 32767.0); break;
        case 5: case 6: case 7: case 8: case 9: case 10:
            v = static_cast<float>(read24(p) / kFullScale32);
            break;
        case 11: case 12: v = static_cast<float>(loadRaw<std::int32_t>(p) / kFullScale32); break;
        case 13: case 14: v = loadRaw<float>(p); break;
        case 15: case 16: v = loadRaw<float>(p) * (1.0f / 8388608.0f); break;
        case 17: case 18: v = static_cast<float>(loadRaw<float>(p) / 32767.0); break;
        case 19: case 20: v = static_cast<float>(loadRaw<double>(p)); break;
        default: break;
        }
        destination[i] = v;
    }
    return true;
}

bool kwxDitherSamples::errorDown(const float* source, void* destination, int frames, int channels)
{
    const int code = destinationFormat;
    if (!isKnown(code) || code == KWX_SF_FLOAT32 || code == KWX_SF_FLOAT32_SW)
        return false;
    if (frames < 1 || channels < 1)
        return true;
    if (channels > kMaxChannels)
        return false;
    unsigned char* out = static_cast<unsigned char*>(destination);
    const int size = getBytesSizeOfSampleFormat(static_cast<unsigned char>(code));

    if (code <= 4) {
        float offset = 0.0f, scale = 32767.0f, hi = 32766.0f, lo = -32766.0f;
        if (code == 1) {
            offset = 127.0f; scale = 128.0f; hi = 255.0f; lo = 0.0f;
        } else if (code == 2) {
            scale = 128.0f; hi = 127.0f; lo = -127.0f;
        }
        for (int c = 0; c < channels; ++c) {
            float e = std::isfinite(fError[c]) ? fError[c] : 0.0f;
            for (int f = 0; f < frames; ++f) {
                const int i = f * channels + c;
                const float v = e + offset + finiteOrZero(source[i]) * scale;
                // Clip, else truncate toward zero; the clipping error is fed forward too.
                const float q = v > hi ? hi : (v < lo ? lo : std::trunc(v));
                // The part cut off is added to the channel's next sample, which keeps the average
                // level. With 16-bit output and a steady 0.1, v is 3276.7, so 3276 is stored and
                // 0.7 kept; the next v is 3277.4, giving 3277 and 0.4.
                e = v - q;
                unsigned char* p = out + static_cast<std::size_t>(i) * size;
                if (code == 1)
                    p[0] = static_cast<unsigned char>(static_cast<int>(q));
                else if (code == 2)
                    p[0] = static_cast<unsigned char>(static_cast<signed char>(static_cast<int>(q)));
                else
                    storeRaw<std::int16_t>(p, static_cast<std::int16_t>(q));
            }
            // Saved so that the next chunk or call goes on where this one stopped.
            fError[c] = e;
        }
        return true;
    }

    // The wider formats take no error feedback, so fError stays as it was.
    const int count = frames * channels;
    for (int i = 0; i < count; ++i) {
        unsigned char* p = out + static_cast<std::size_t>(i) * size;
        const float x = finiteOrZero(source[i]);
        switch (code) {
        case 5: case 6: case 7: case 8: case 9: case 10: {
            const std::uint32_t u = static_cast<std::uint32_t>(truncateScaled(x));
            // The lowest byte of the 32-bit value is dropped, and the rest is laid out the way
            // read24 expects.
            p[0] = static_cast<unsigned char>(u >> 8);
            p[1] = static_cast<unsigned char>(u >> 16);
            p[2] = static_cast<unsigned char>(u >> 24);
            break;
        }
        case 11: case 12: storeRaw<std::int32_t>(p, truncateScaled(x)); break;
        case 15: case 16: storeRaw<float>(p, x * 8388608.0f); break;
        case 17: case 18: storeRaw<float>(p, x * 32767.0f); break;
        case 19: case 20: storeRaw<double>(p, static_cast<double>(x)); break;
        default: break;
        }
    }
    return true;
}

void kwxDitherSamples::swapByteStream(void* data, int code, int frames, int channels)
{
    const int size = getBytesSizeOfSampleFormat(static_cast<unsigned char>(code));
    if (size < 2 || data == nullptr || frames < 1 || channels < 1)
        return;
    unsigned char* p = static_cast<unsigned char*>(data);
    const long long count = static_cast<long long>(frames) * channels;
    // Swapping from both ends inward handles 2, 3, 4 and 8 bytes alike and leaves the middle of a
    // 3-byte sample in place. Doing it twice restores the data.
    for (long long i = 0; i < count; ++i, p += size)
        for (int a = 0, b = size - 1; a < b; ++a, --b)
            std::swap(p[a], p[b]);
}

void kwxDitherSamples::swapBetweenNativeStream(void* data, int code, int frames, int channels)
{
    // Even codes are the swapped ones. Code 2 is even too, but its one-byte samples make the swap
    // do nothing.
    if ((code & 1) == 0)
        swapByteStream(data, code, frames, channels);
}

// Scans indices first to end - 1. For one channel of interleaved data, pass a pointer to its first
// sample and the channel count as stride. An empty range gives 0, and NaN samples are ignored
// because the comparison fails.
float kwxDitherSamples::getMaxValue(const float* samples, int first, int end, int stride)
{
    float peak = 0.0f;
    for (int k = first; k < end; ++k) {
        const float a = std::fabs(samples[static_cast<long long>(stride) * k]);
        if (a > peak)
            peak = a;
    }
    return peak;
}

float kwxDitherSamples::compressThisSegment(float* samples, int first, int end, float peak, int stride)
{
    if (!(peak >= 1.0f))
        return 1.0f;
    const float g = 1.0f / peak;
    for (int k = first; k < end; ++k)
        samples[static_cast<long long>(stride) * k] *= g;
    return g;
}

// Finds the first sample that is zero or has the opposite sign to sample 0: 0.5, 0.2, -0.1 gives
// 2. The answer -1 means no crossing.
int kwxDitherSamples::findFirstZero(const float* samples, int count, int stride)
{
    if (count < 1)
        return -1;
    const float s0 = samples[0];
    if (s0 == 0.0f)
        return 0;
    for (int i = 1; i < count; ++i) {
        const float s = samples[static_cast<long long>(stride) * i];
        if ((s0 > 0.0f && s <= 0.0f) || (s0 < 0.0f && s >= 0.0f))
            return i;
    }
    return -1;
}

// Searches after start for the next sign change. A result is always greater than start, which lets
// softClipping advance on every pass. A zero right after start counts as a crossing; later zeros
// are passed over.
int kwxDitherSamples::findNextZero(const float* samples, int start, int count, int stride)
{
    if (start < 0 || start > count - 2)
        return -1;
    const float s0 = samples[static_cast<long long>(stride) * start];
    if (samples[static_cast<long long>(stride) * (start + 1)] == 0.0f)
        return start + 1;
    for (int i = start + 1; i < count; ++i) {
        const float s = samples[static_cast<long long>(stride) * i];
        if ((s > 0.0f && s0 <= 0.0f) || (s < 0.0f && s0 >= 0.0f))
            return i;
    }
    return -1;
}

// Scales whole stretches between sign changes instead of cutting off peaks, so the gain changes
// only at a crossing. A stretch 0.5, 2.0, 1.0 followed by -0.2 becomes 0.25, 1.0, 0.5. True means
// a peak above 1.0 was found, even when no sample was scaled.
bool kwxDitherSamples::softClipping(float* samples, int count, int stride)
{
    if (getMaxValue(samples, 0, count, stride) <= 1.0f)
        return false;
    int d = findFirstZero(samples, count, stride);
    if (d == -1)
        return true;
    while (d <= count - 2) {
        const int g = findNextZero(samples, d, count, stride);
        if (g == -1)
            return true;
        // Sample g is left out, since it opens the next stretch.
        const float peak = getMaxValue(samples, d, g, stride);
        if (peak >= 1.0f)
            compressThisSegment(samples, d, g, peak, stride);
        if (g >= count)
            break;
        d = g;
    }
    return true;
}
