#pragma once
// Skin images for the tests of the skinned controls, drawn here: plain
// colour blocks, so that a face pixel tells which image covers it.
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/string.h>

#include <algorithm>

namespace kwxskintest {

struct Rgba
{
    unsigned char r, g, b, a;
};

// A w x h image of one colour; withAlpha false writes an image without an alpha channel.
inline void writeBlock(const wxString& path, int w, int h, Rgba c, bool withAlpha = true)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, c.r, c.g, c.b);
    if (withAlpha) {
        image.SetAlpha();
        std::fill(image.GetAlpha(), image.GetAlpha() + w * h, c.a);
    }
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kGreen{0, 255, 0, 255};

} // namespace kwxskintest
