#pragma once
// The ".qgf" skin image format: a PNG file with two changes, so that the skin's
// pictures are not plain PNG files.
//   1. Signature bytes 1 to 3 ("PNG") are replaced by "QGF" (bytes 0 and 4..7
//      stay 0x89, CR, LF, 0x1A, LF). The reader never looks at them: its stream
//      puts "PNG" back.
//   2. Every pixel's channels are scrambled by a fixed step that depends on that
//      pixel alone (alpha is left alone, so transparency still decodes as such):
//          stored red   = blue  XOR 0x6B
//          stored green = green + 0x9D  (mod 256)
//          stored blue  = red   XOR 0xC4
//      The reader undoes it after decoding (kwxQgfUnscramble).
#include <cstdint>

constexpr unsigned char KWX_QGF_SIGNATURE[3] = {'Q', 'G', 'F'};
constexpr unsigned char KWX_QGF_RED_KEY = 0x6B;   // applied to the blue channel, stored as red
constexpr unsigned char KWX_QGF_GREEN_STEP = 0x9D;
constexpr unsigned char KWX_QGF_BLUE_KEY = 0xC4;  // applied to the red channel, stored as blue

// Plain colour to stored colour (the writer's step).
inline void kwxQgfScramble(unsigned char& red, unsigned char& green, unsigned char& blue)
{
    const unsigned char r = red, g = green, b = blue;
    red = static_cast<unsigned char>(b ^ KWX_QGF_RED_KEY);
    green = static_cast<unsigned char>(g + KWX_QGF_GREEN_STEP);
    blue = static_cast<unsigned char>(r ^ KWX_QGF_BLUE_KEY);
}

// Stored colour to plain colour (the reader's step, the inverse of the above).
inline void kwxQgfUnscramble(unsigned char& red, unsigned char& green, unsigned char& blue)
{
    const unsigned char r = red, g = green, b = blue;
    red = static_cast<unsigned char>(b ^ KWX_QGF_BLUE_KEY);
    green = static_cast<unsigned char>(g - KWX_QGF_GREEN_STEP);
    blue = static_cast<unsigned char>(r ^ KWX_QGF_RED_KEY);
}
