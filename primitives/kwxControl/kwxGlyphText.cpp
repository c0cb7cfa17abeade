/*
 * Measures and blends short texts from a cache of greyscale glyph masks. A call first looks up the
 * face for its size and weight, then takes each character's glyph from it, rendering the glyph on
 * first use. Measuring and drawing read the same stored advances, so a text ends exactly where its
 * measured width says. The cache is a function-local static that nothing trims, so references into
 * it stay valid between calls.
 */
#include "kwxGlyphText.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Glyph
{
    bool made = false;
    int advance = 0;
    std::vector<unsigned char> mask; // advance x height coverage
};

struct Face
{
    wxFont font;
    int height = 0;
    std::array<Glyph, 256> glyphs;
};

// The key packs size and weight into one integer: 12 regular gives 24, 12 bold 25, 13 regular 26,
// so no two pairs collide.
Face& faceFor(int pixelSize, bool bold)
{
    static std::map<int, std::unique_ptr<Face>> faces;
    const int key = pixelSize * 2 + (bold ? 1 : 0);
    auto it = faces.find(key);
    if (it != faces.end())
        return *it->second;
    auto face = std::make_unique<Face>();
    face->font = wxFont(wxFontInfo(wxSize(0, pixelSize)).Family(wxFONTFAMILY_SWISS).FaceName("DejaVu Sans").Bold(bold));
    wxBitmap probe(1, 1);
    wxMemoryDC dc(probe);
    dc.SetFont(face->font);
    wxCoord w = 0, h = 0;
    dc.GetTextExtent("Ag", &w, &h);
    face->height = std::max(1, static_cast<int>(h));
    // Taken before the move, which leaves face null.
    Face& ref = *face;
    faces.emplace(key, std::move(face));
    return ref;
}

const Glyph& glyphFor(Face& face, wxUniChar ch)
{
    unsigned code = static_cast<unsigned>(ch.GetValue());
    if (code > 255)
        code = '?';
    Glyph& g = face.glyphs[code];
    if (g.made)
        return g;
    // Set before measuring, so a character without width is not measured again; it keeps an empty
    // mask.
    g.made = true;
    const wxString s(static_cast<wxChar>(code));
    wxBitmap probe(1, 1);
    wxCoord w = 0, h = 0;
    {
        wxMemoryDC dc(probe);
        dc.SetFont(face.font);
        dc.GetTextExtent(s, &w, &h);
    }
    g.advance = static_cast<int>(w);
    if (g.advance <= 0)
        return g;
    wxBitmap bitmap(g.advance, face.height, 24);
    {
        // The inner scope ends the DC and so releases the bitmap before it is converted to an
        // image.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetFont(face.font);
        dc.SetTextForeground(*wxWHITE);
        dc.DrawText(s, 0, 0);
    }
    const wxImage image = bitmap.ConvertToImage();
    g.mask.resize(static_cast<std::size_t>(g.advance) * face.height);
    for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < g.advance; ++x) {
            // White text on black makes brightness equal coverage. Averaging the channels turns
            // coloured subpixel edges into grey: 255, 128, 0 becomes 127.
            const int v = (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3;
            g.mask[static_cast<std::size_t>(y) * g.advance + x] = static_cast<unsigned char>(v);
        }
    return g;
}

} // namespace

int kwxGlyphTextWidth(const wxString& text, int pixelSize, bool bold)
{
    Face& face = faceFor(pixelSize, bold);
    int w = 0;
    for (wxUniChar ch : text)
        w += glyphFor(face, ch).advance;
    return w;
}

int kwxGlyphTextHeight(int pixelSize, bool bold)
{
    return faceFor(pixelSize, bold).height;
}

void kwxGlyphDrawText(kwxBitmap* raster, const wxString& text, int x, int y, int pixelSize, bool bold,
                      const wxColour& colour, float amount)
{
    if (raster == nullptr || raster->rawPixels() == nullptr)
        return;
    Face& face = faceFor(pixelSize, bold);
    const float cr = colour.Red(), cg = colour.Green(), cb = colour.Blue();
    const int W = raster->GetWidth(), H = raster->GetHeight();
    for (wxUniChar ch : text) {
        const Glyph& g = glyphFor(face, ch);
        for (int gy = 0; gy < face.height && !g.mask.empty(); ++gy) {
            const int py = y + gy;
            if (py < 0 || py >= H)
                continue;
            for (int gx = 0; gx < g.advance; ++gx) {
                const int px = x + gx;
                const unsigned char m = g.mask[static_cast<std::size_t>(gy) * g.advance + gx];
                if (px < 0 || px >= W || m == 0)
                    continue;
                // With a = 0.5, a colour channel of 200 over 100 gives 150. An amount above 1 can
                // push a past 1, which the clamps below absorb.
                const float a = m / 255.0f * amount;
                unsigned char* p = raster->at(px, py);
                p[1] = static_cast<unsigned char>(std::clamp(cr * a + p[1] * (1.0f - a), 0.0f, 255.0f));
                p[2] = static_cast<unsigned char>(std::clamp(cg * a + p[2] * (1.0f - a), 0.0f, 255.0f));
                p[3] = static_cast<unsigned char>(std::clamp(cb * a + p[3] * (1.0f - a), 0.0f, 255.0f));
                // Byte 0 accumulates coverage instead of blending towards a colour, so it never
                // drops: a = 0.5 over 128 gives 191.
                p[0] = static_cast<unsigned char>(
                    std::clamp(255.0f * (1.0f - (1.0f - a) * (1.0f - p[0] / 255.0f)), 0.0f, 255.0f));
            }
        }
        x += g.advance;
    }
}
