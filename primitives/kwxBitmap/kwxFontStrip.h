#pragma once
// Font strips: all 256 character codes of one pixel size and weight rendered
// once per process, side by side, into a raster that holds only coverage
// (alpha; colour 0), from which kwxBitmap::DrawText composes text. A strip of
// size n is n x 768 wide and n x 3 high; glyph c starts at glyphs[c].x, is
// glyphs[c].width wide, glyphs are 2 pixels apart, text top at row 0. Strips
// live until the process ends; GUI thread only (rendering needs the toolkit).
#include "kwxBitmap.h"

#include <wx/string.h>

struct SHARED_FONT_BITMAP
{
    struct Glyph
    {
        int x;
        int width;
    };
    int size;
    bool bold;
    kwxBitmap* strip; // owned by the record, never freed
    Glyph glyphs[256];
};

class kwxFontBunch;

// The strip for a pixel size (limited to 1..128) and weight, rendered on first
// request. The record's address stays valid for the life of the process.
SHARED_FONT_BITMAP* getSharedFontBitmap(int size, bool bold);

// Strips made so far, and the one made index-th (0 first; null outside).
int getSharedFontBitmapCount();
const SHARED_FONT_BITMAP* getSharedFontBitmapAt(int index);

// The font cache the strips are rendered with (made on first use, face of the
// system GUI font).
kwxFontBunch* getNativeFontBunch();

// The glyph index of a character: its code read as unsigned.
inline int fn_XCharToIndex(char c)
{
    return static_cast<unsigned char>(c);
}

// The glyph index of a toolkit character: codes 0..255 stand for themselves
// (the 8-bit set is Latin-1), anything else is drawn as '?'.
inline int kwxGlyphIndex(wxUniChar c)
{
    const unsigned long code = c.GetValue();
    return code < 256 ? static_cast<int>(code) : '?';
}
