/*
 * Converts names between wxString and fixed-size byte fields, and turns program names into parts
 * of file names. The two field functions are counterparts and must keep the same unit size and
 * byte order.
 */
#include "kwxPresetNames.h"

#include <cstdint>
#include <cstring>
#include <string>

void string2storage(const wxString& text, unsigned char* field, int size)
{
    if (field == nullptr || size <= 0)
        return;
    std::memset(field, 0, static_cast<size_t>(size));
    // One unit is kept back for the terminator: 512 / 4 - 1 = 127. A field of 4 to 7 bytes has
    // capacity 0 and stays all zero.
    const int capacity = size / 4 - 1;
    int i = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end() && i < capacity; ++it, ++i) {
        const std::uint32_t c = static_cast<std::uint32_t>((*it).GetValue());
        field[4 * i + 0] = static_cast<unsigned char>(c >> 24);
        field[4 * i + 1] = static_cast<unsigned char>(c >> 16);
        field[4 * i + 2] = static_cast<unsigned char>(c >> 8);
        field[4 * i + 3] = static_cast<unsigned char>(c);
    }
}

wxString storage2string(const unsigned char* field, int size)
{
    if (field == nullptr || size < 4)
        return wxString();
    std::wstring s;
    // The bound i + 3 < size leaves out an incomplete unit at the end of the field.
    for (int i = 0; i + 3 < size; i += 4) {
        std::uint32_t c = (static_cast<std::uint32_t>(field[i]) << 24) | (static_cast<std::uint32_t>(field[i + 1]) << 16) |
                          (static_cast<std::uint32_t>(field[i + 2]) << 8) | field[i + 3];
        if (c == 0)
            break;
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        s += static_cast<wchar_t>(c);
    }
    return wxString(s);
}

wxString kwxSanitizeExportName(const wxString& name)
{
    wxString out;
    bool leading = true;
    for (wxString::const_iterator it = name.begin(); it != name.end(); ++it) {
        const std::uint32_t c = static_cast<std::uint32_t>((*it).GetValue());
        const bool bad = c == '/' || c == '\\' || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) ||
                         (leading && c == '.');
        // Only dots before the first other character are replaced: "..a.b" becomes "__a.b".
        if (c != '.')
            leading = false;
        out += bad ? wxUniChar('_') : *it;
    }
    return out;
}
