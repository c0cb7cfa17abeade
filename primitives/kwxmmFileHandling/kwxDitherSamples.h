#pragma once
// Converts blocks of interleaved samples between the system's sample formats
// through 32-bit float: integer PCM of 8, 16, 20, 22, 24 and 32 bits, 32-bit
// float (plain or scaled to an integer full scale) and 64-bit float, each in
// little-endian (odd code) or swapped (even code) byte order. Conversions to
// 8- and 16-bit PCM truncate with error feedback, without random dither.
//
// The error memory belongs to the converter object (one value per channel,
// kept from call to call), so two converters never disturb each other.
#include <cstdint>

enum kwxSampleFormat : unsigned char
{
    KWX_SF_PCM8U = 1,   // 8-bit unsigned ("swapped" code 2 is read as signed)
    KWX_SF_PCM8S = 2,
    KWX_SF_PCM16 = 3,
    KWX_SF_PCM16_SW = 4,
    KWX_SF_PCM20 = 5,   // 20-bit in 3 bytes
    KWX_SF_PCM20_SW = 6,
    KWX_SF_PCM22 = 7,   // 22-bit in 3 bytes
    KWX_SF_PCM22_SW = 8,
    KWX_SF_PCM24 = 9,
    KWX_SF_PCM24_SW = 10,
    KWX_SF_PCM32 = 11,
    KWX_SF_PCM32_SW = 12,
    KWX_SF_FLOAT32 = 13,
    KWX_SF_FLOAT32_SW = 14,
    KWX_SF_FLOAT32_2P23 = 15, // float with full scale 2^23
    KWX_SF_FLOAT32_2P23_SW = 16,
    KWX_SF_FLOAT32_32767 = 17, // float with full scale 32767
    KWX_SF_FLOAT32_32767_SW = 18,
    KWX_SF_FLOAT64 = 19,
    KWX_SF_FLOAT64_SW = 20,
};

class kwxDitherSamples
{
public:
    static constexpr int kMaxChannels = 24;
    static constexpr int kChunkFrames = 128;
    // Integer full scale of 24- and 32-bit PCM: 32767 * 65536, not 2^31.
    static constexpr double kFullScale32 = 2147418112.0;

    kwxDitherSamples() = default;
    kwxDitherSamples(int source, int destination) : sourceFormat(source), destinationFormat(destination) {}
    virtual ~kwxDitherSamples();

    static int getBytesSizeOfSampleFormat(unsigned char code);

    // frames x channels samples from sourceFormat to destinationFormat. Equal
    // codes only copy. False for unknown codes, a destination code of 13 or 14
    // through errorDown, or a channel count outside 1..24.
    bool dither(const void* source, void* destination, int frames, int channels);
    bool ditherFunction(const void* source, void* destination, int frames, int channels);

    // sourceFormat samples (native byte order) to float by the format table.
    bool truncateSuper(const void* source, float* destination, int frames, int channels);
    // Floats to destinationFormat (native byte order). Non-finite input counts as 0.
    bool errorDown(const float* source, void* destination, int frames, int channels);

    static void swapByteStream(void* data, int code, int frames, int channels);
    static void swapBetweenNativeStream(void* data, int code, int frames, int channels);

    static float getMaxValue(const float* samples, int first, int end, int stride);
    static float compressThisSegment(float* samples, int first, int end, float peak, int stride);
    static int findFirstZero(const float* samples, int count, int stride);
    static int findNextZero(const float* samples, int start, int count, int stride);
    static bool softClipping(float* samples, int count, int stride);

    // Error feedback of one channel (for tests and for carrying state over).
    float getError(int channel) const { return channel >= 0 && channel < kMaxChannels ? fError[channel] : 0.0f; }
    void resetError();

    int sourceFormat = 0;
    int destinationFormat = 0;

private:
    float fError[kMaxChannels] = {};
    // One chunk of work: 128 frames of at most 24 channels of at most 8 bytes.
    unsigned char workBytes[kChunkFrames * kMaxChannels * 8];
    float workFloats[kChunkFrames * kMaxChannels];
};
