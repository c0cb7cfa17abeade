// Rendering of the font strips with the toolkit, and the raster text drawn
// from them.
#include "kwxFontStrip.h"

#include "kwxFontBunch.h"
#include "kwxMemoryDC.h"

#include <algorithm>
#include <deque>
#include <memory>

namespace {

// Stable storage: records never move, so answers stay valid. Never destroyed
// either, like the strips it holds: they stay reachable to the process end.
std::deque<SHARED_FONT_BITMAP>& sharedFontBitmaps()
{
    static auto* strips = new std::deque<SHARED_FONT_BITMAP>;
    return *strips;
}

// The toolkit's drawing surfaces stop at 32767 pixels: strips are rendered
// in pieces no wider than this (small enough that every piece stays cheap).
constexpr int kPieceWidth = 4096;

wxString oneCharacter(int code)
{
    return wxString(wxUniChar(static_cast<unsigned>(code)));
}

} // namespace

kwxFontBunch* getNativeFontBunch()
{
    static kwxFontBunch* bunch = nullptr; // never deleted, as the strips
    if (bunch == nullptr)
        bunch = new kwxFontBunch(wxString());
    return bunch;
}

int getSharedFontBitmapCount()
{
    return static_cast<int>(sharedFontBitmaps().size());
}

const SHARED_FONT_BITMAP* getSharedFontBitmapAt(int index)
{
    if (index < 0 || index >= getSharedFontBitmapCount())
        return nullptr;
    return &sharedFontBitmaps()[static_cast<std::size_t>(index)];
}

SHARED_FONT_BITMAP* getSharedFontBitmap(int size, bool bold)
{
    kwxFontBunch* bunch = getNativeFontBunch();
    size = std::clamp(size, 1, kwxFontBunch::kMaxSize);
    for (SHARED_FONT_BITMAP& s : sharedFontBitmaps())
        if (s.size == size && s.bold == bold)
            return &s;

    SHARED_FONT_BITMAP record{};
    record.size = size;
    record.bold = bold;
    record.strip = new kwxBitmap(size * 768, size * 3);
    kwxBitmap& strip = *record.strip;
    strip.set(wxColour(255, 255, 255), 0, 0, strip.GetWidth(), strip.GetHeight(), 1.0f);
    wxFont* font = bunch->getFont(size, bold);

    // Glyph places first, from the toolkit's text extents.
    {
        kwxBitmap probe(8, 8);
        kwxMemoryDC dc(&probe);
        dc.SetFont(*font);
        int x = 0;
        for (int c = 0; c < 256; ++c) {
            wxCoord w = 0, h = 0;
            if (c != 0)
                dc.GetTextExtent(oneCharacter(c), &w, &h);
            record.glyphs[c] = {x, std::max(0, static_cast<int>(w))};
            x += record.glyphs[c].width + 2;
        }
    }
    // Then the glyphs, piece by piece, each glyph into every piece it reaches.
    const int width = strip.GetWidth(), height = strip.GetHeight();
    for (int left = 0; left < width; left += kPieceWidth) {
        const int pieceWidth = std::min(kPieceWidth, width - left);
        kwxBitmap piece(pieceWidth, height);
        piece.set(wxColour(255, 255, 255), 0, 0, pieceWidth, height, 1.0f);
        {
            kwxMemoryDC dc(&piece);
            if (!dc.IsOk())
                break;
            dc.SetFont(*font);
            dc.SetTextForeground(*wxBLACK);
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            for (int c = 1; c < 256; ++c) {
                const SHARED_FONT_BITMAP::Glyph g = record.glyphs[c];
                // A glyph may reach a little past its advance (italic overhang).
                if (g.x + g.width + size < left || g.x - size > left + pieceWidth)
                    continue;
                dc.DrawText(oneCharacter(c), g.x - left, 0);
            }
        }
        strip.fastBlit2(&piece, left, 0, pieceWidth, height, 0, 0);
    }
    strip.fixupFontAlpha();
    sharedFontBitmaps().push_back(record);
    return &sharedFontBitmaps().back();
}

void kwxBitmap::DrawText(const wxString& text, int x, int y, float amount)
{
    if (text.empty())
        return;
    const SHARED_FONT_BITMAP* font = getSharedFontBitmap(textSize, textBold);
    for (wxUniChar c : text) {
        const SHARED_FONT_BITMAP::Glyph g = font->glyphs[kwxGlyphIndex(c)];
        normal(font->strip, textColour, x, y, g.width, font->size, g.x, 0, amount);
        x += g.width;
    }
}

void kwxBitmap::GetTextExtent(const wxString& text, int* width, int* height)
{
    const SHARED_FONT_BITMAP* font = getSharedFontBitmap(textSize, textBold);
    int sum = 0;
    for (wxUniChar c : text)
        sum += font->glyphs[kwxGlyphIndex(c)].width;
    if (width != nullptr)
        *width = sum;
    if (height != nullptr)
        *height = textSize;
}
