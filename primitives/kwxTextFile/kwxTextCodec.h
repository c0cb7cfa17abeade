#pragma once
// Character encodings of the system's text files: detection by the first bytes,
// decoding to text and encoding back, byte for byte. Bytes that are not valid
// in the detected encoding (an odd last byte of UTF-16, a lone UTF-16 unit
// that would read as such a character) are kept as escape characters
// (U+DC00 + byte) and written back as those bytes, so editing one line never
// alters another.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

class kwxTextCodec
{
public:
    enum Encoding : std::uint32_t
    {
        Ansi = 0, // ISO 8859-1
        Utf8 = 1,
        Utf16BE = 2,
        Utf16LE = 3,
        Utf32BE = 4,
        Utf32LE = 5
    };

    // The encoding of content that starts with these bytes (missing bytes
    // count as 0) and where its text starts, after any byte-order mark.
    static Encoding detect(const unsigned char* data, std::size_t size, std::size_t& textStart, const char** why);

    // The byte-order mark written for an encoding (empty for ANSI).
    static std::string byteOrderMark(std::uint32_t encoding);

    static std::wstring decode(const unsigned char* data, std::size_t size, std::uint32_t encoding);

    // Appends the encoded text to out; false (out unchanged) when the encoding
    // cannot hold a character (only ANSI can fail).
    static bool encode(const std::wstring& text, std::uint32_t encoding, std::string& out);
};
