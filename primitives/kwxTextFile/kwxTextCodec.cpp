/*
 * Turns file bytes into wide text and back for six encodings, guessing the encoding from at most
 * four leading bytes. A caller runs detect, decodes from the text start it reports, and later puts
 * byteOrderMark in front of what encode appends. Bytes that a UTF decoder cannot accept travel
 * through the text as escape characters, which encode turns back into single bytes before it looks
 * at the encoding. Code points above U+FFFF are held in one wchar_t, so the code relies on a
 * 32-bit wchar_t.
 */
#include "kwxTextCodec.h"

namespace {

constexpr wchar_t kEscapeBase = 0xDC00;

// Every encoding writes an escape back as its one byte. No decoder yields a
// real character in this range: a lone UTF-16 or UTF-32 unit that falls in it
// is kept as the escapes of its bytes, so it cannot pass for one.
bool isEscape(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDCFF; }

// Gives one escape for each byte, in file order: the bytes 41 DC become U+DC41 and U+DCDC.
void putEscapes(const unsigned char* p, std::size_t n, std::wstring& s)
{
    for (std::size_t k = 0; k < n; ++k)
        s += static_cast<wchar_t>(kEscapeBase + p[k]);
}

// Splits the code point into groups of six bits behind a lead byte that tells the length; U+20AC
// becomes E2 82 AC.
void putUtf8(std::uint32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        if (c > 0x10FFFF)
            c = 0xFFFD;
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void put16(std::uint32_t unit, bool big, std::string& out)
{
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    if (big) {
        out += hi;
        out += lo;
    } else {
        out += lo;
        out += hi;
    }
}

// Accepts only the shortest form of a real code point. On any error just the lead byte is escaped
// and decoding resumes at the very next byte, so C3 28 gives U+DCC3 and then "(", and the valid
// character after the bad byte is not lost.
std::wstring decodeUtf8(const unsigned char* p, std::size_t n)
{
    std::wstring s;
    s.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        int len = 0;
        // min is the smallest code point that needs this length; it exposes overlong forms.
        std::uint32_t c = 0, min = 0;
        if (b < 0x80) {
            s += static_cast<wchar_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2; c = b & 0x1F; min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3; c = b & 0x0F; min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4; c = b & 0x07; min = 0x10000;
        }
        // A length of 0 marks a byte that cannot start a character. The size test also keeps the
        // loop below from reading past the end when a sequence is cut off.
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        // C0 80 would decode to 0, which is below its minimum of 0x80, so it is rejected here;
        // accepted, it would be written back as the single byte 00. Surrogates are refused as
        // well.
        ok = ok && c >= min && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (ok) {
            s += static_cast<wchar_t>(c);
            i += static_cast<std::size_t>(len);
        } else {
            s += static_cast<wchar_t>(kEscapeBase + b);
            ++i;
        }
    }
    return s;
}

// Joins surrogate pairs into one character and keeps whatever does not pair up, so the same bytes
// can be written again.
std::wstring decodeUtf16(const unsigned char* p, std::size_t n, bool big)
{
    std::wstring s;
    s.reserve(n / 2 + 1);
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return big ? (static_cast<std::uint32_t>(p[i]) << 8) | p[i + 1] : (static_cast<std::uint32_t>(p[i + 1]) << 8) | p[i];
    };
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const std::uint32_t u = unit(i);
        // Both units of a pair must lie inside the data; a high surrogate at the end falls through
        // and is kept alone.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            const std::uint32_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                s += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                // Skips the second unit; the loop's own step skips the first.
                i += 2;
                continue;
            }
        }
        // A unit such as DC41 would look like an escape and be written back as one byte, so its
        // two bytes are escaped separately.
        if (isEscape(u))
            putEscapes(p + i, 2, s);
        else
            s += static_cast<wchar_t>(u); // a lone surrogate is kept as it is
    }
    // An odd length leaves one byte over, which is kept as an escape.
    if (i < n)
        s += static_cast<wchar_t>(kEscapeBase + p[i]);
    return s;
}

std::wstring decodeUtf32(const unsigned char* p, std::size_t n, bool big)
{
    std::wstring s;
    // The extra three leave room for the one to three bytes that may remain after the last full
    // unit.
    s.reserve(n / 4 + 3);
    std::size_t i = 0;
    for (; i + 3 < n; i += 4) {
        const std::uint32_t c = big ? (static_cast<std::uint32_t>(p[i]) << 24) | (static_cast<std::uint32_t>(p[i + 1]) << 16) |
                                          (static_cast<std::uint32_t>(p[i + 2]) << 8) | p[i + 3]
                                    : (static_cast<std::uint32_t>(p[i + 3]) << 24) | (static_cast<std::uint32_t>(p[i + 2]) << 16) |
                                          (static_cast<std::uint32_t>(p[i + 1]) << 8) | p[i];
        if (isEscape(c))
            putEscapes(p + i, 4, s);
        else
            s += static_cast<wchar_t>(c);
    }
    for (; i < n; ++i)
        s += static_cast<wchar_t>(kEscapeBase + p[i]);
    return s;
}

} // namespace

// The order of the tests decides, because some patterns contain others. Without a mark, UTF-16 is
// recognised only by zero high bytes in the first two units, as in 41 00 42 00, and UTF-8 without
// a mark is reported as ANSI. Empty content is ANSI too, through the test for a leading zero.
kwxTextCodec::Encoding kwxTextCodec::detect(const unsigned char* data, std::size_t size, std::size_t& textStart,
                                            const char** why)
{
    unsigned char b[4] = {};
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        b[i] = data[i];
    auto result = [&](Encoding e, std::size_t start, const char* text) {
        // Padding with zeros can match a mark longer than the content: a file of just FF FE
        // matches the UTF-32 mark, and its start of 4 is cut to 2 so callers can subtract it from
        // the size.
        textStart = start > size ? size : start;
        if (why != nullptr)
            *why = text;
        return e;
    };
    if (b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF)
        return result(Utf32BE, 4, "File is aparently UTF32BE");
    if (b[0] == 0x00 && b[1] != 0 && b[2] == 0x00 && b[3] != 0)
        return result(Utf16BE, 0, "File is aparently UTF16BE (no header!)");
    if (b[0] == 0x00)
        return result(Ansi, 0, "File is aparently ANSI");
    if (b[0] == 0xFE && b[1] == 0xFF)
        return result(Utf16BE, 2, "File is aparently UTF16BE");
    // Must come before the UTF-16 test, since FF FE also begins this mark.
    if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0x00 && b[3] == 0x00)
        return result(Utf32LE, 4, "File is aparently UTF32LE");
    if (b[0] == 0xFF && b[1] == 0xFE)
        return result(Utf16LE, 2, "File is aparently UTF16LE");
    if (b[1] == 0x00 && b[2] != 0 && b[3] == 0x00)
        return result(Utf16LE, 0, "File is aparently UTF16LE (no header!)");
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return result(Utf8, 3, "File is aparently UTF8");
    return result(Ansi, 0, "File is aparently ANSI");
}

// The lengths are given explicitly because the UTF-32 marks contain zero bytes, at which a plain C
// string would end.
std::string kwxTextCodec::byteOrderMark(std::uint32_t encoding)
{
    switch (encoding) {
    case Utf8: return std::string("\xEF\xBB\xBF", 3);
    case Utf16BE: return std::string("\xFE\xFF", 2);
    case Utf16LE: return std::string("\xFF\xFE", 2);
    case Utf32BE: return std::string("\x00\x00\xFE\xFF", 4);
    case Utf32LE: return std::string("\xFF\xFE\x00\x00", 4);
    default: return std::string();
    }
}

std::wstring kwxTextCodec::decode(const unsigned char* data, std::size_t size, std::uint32_t encoding)
{
    switch (encoding) {
    case Utf8: return decodeUtf8(data, size);
    case Utf16BE: return decodeUtf16(data, size, true);
    case Utf16LE: return decodeUtf16(data, size, false);
    case Utf32BE: return decodeUtf32(data, size, true);
    case Utf32LE: return decodeUtf32(data, size, false);
    // Any other number is read as one byte per character, the same fallback encode uses.
    default: {
        std::wstring s(size, L'\0');
        for (std::size_t i = 0; i < size; ++i)
            s[i] = static_cast<wchar_t>(data[i]);
        return s;
    }
    }
}

bool kwxTextCodec::encode(const std::wstring& text, std::uint32_t encoding, std::string& out)
{
    // Collected apart from out, so a failure halfway leaves out untouched.
    std::string r;
    r.reserve(text.size() * (encoding >= Utf32BE ? 4 : (encoding >= Utf16BE ? 2 : 1)));
    for (const wchar_t wc : text) {
        std::uint32_t c = static_cast<std::uint32_t>(wc);
        // Comes before the switch because an escape is one raw byte in every encoding, even where
        // a normal unit takes two or four.
        if (isEscape(c)) {
            r += static_cast<char>(c - kEscapeBase);
            continue;
        }
        switch (encoding) {
        case Utf8:
            putUtf8(c, r);
            break;
        case Utf16BE:
        case Utf16LE: {
            const bool big = encoding == Utf16BE;
            if (c >= 0x10000 && c <= 0x10FFFF) {
                // The reverse of the pair in decodeUtf16: 0x1F600 leaves 0xF600, whose upper bits
                // give D83D and whose lower ten bits give DE00.
                c -= 0x10000;
                put16(0xD800 + (c >> 10), big, r);
                put16(0xDC00 + (c & 0x3FF), big, r);
            } else {
                // A lone surrogate passes through as its own unit; a value beyond Unicode becomes
                // U+FFFD.
                put16(c > 0xFFFF ? 0xFFFD : c, big, r);
            }
            break;
        }
        case Utf32BE:
            r += static_cast<char>(c >> 24);
            r += static_cast<char>(c >> 16);
            r += static_cast<char>(c >> 8);
            r += static_cast<char>(c);
            break;
        case Utf32LE:
            r += static_cast<char>(c);
            r += static_cast<char>(c >> 8);
            r += static_cast<char>(c >> 16);
            r += static_cast<char>(c >> 24);
            break;
        default:
            if (c > 0xFF)
                return false;
            r += static_cast<char>(c);
            break;
        }
    }
    out += r;
    return true;
}
