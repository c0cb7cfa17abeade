#include "kwxRasterPaint.h"

#include <wx/image.h>

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

// The DC's drawable area in logical units.
wxRect dcArea(const wxDC& dc)
{
    const wxSize size = dc.GetSize();
    const wxCoord x0 = dc.DeviceToLogicalX(0), y0 = dc.DeviceToLogicalY(0);
    const wxCoord x1 = dc.DeviceToLogicalX(size.x), y1 = dc.DeviceToLogicalY(size.y);
    return wxRect(wxPoint(std::min(x0, x1), std::min(y0, y1)), wxSize(std::abs(x1 - x0), std::abs(y1 - y0)));
}

// A toolkit bitmap of one rectangle of the raster, straight alpha kept.
wxBitmap tileOf(const kwxBitmap& raster, const wxRect& r)
{
    const unsigned char* pixels = raster.rawPixels();
    const int stride = raster.rawStride();
    if (pixels == nullptr || r.IsEmpty())
        return wxBitmap();
    wxImage image(r.width, r.height, false);
    image.SetAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    for (int y = 0; y < r.height; ++y) {
        const unsigned char* p = pixels + static_cast<std::size_t>(r.y + y) * stride + 4 * static_cast<std::size_t>(r.x);
        for (int x = 0; x < r.width; ++x, p += 4, rgb += 3) {
            rgb[0] = p[1];
            rgb[1] = p[2];
            rgb[2] = p[3];
            *alpha++ = p[0];
        }
    }
    return wxBitmap(image, 32);
}

} // namespace

kwxXErrorTrap::kwxXErrorTrap()
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        m_display = display;
        gdk_x11_display_error_trap_push(display);
    }
#endif
}

kwxXErrorTrap::~kwxXErrorTrap()
{
#ifdef GDK_WINDOWING_X11
    if (m_display != nullptr)
        gdk_x11_display_error_trap_pop_ignored(static_cast<GdkDisplay*>(m_display));
#endif
}

wxRect kwxVisiblePart(const wxSize& raster, const wxPoint& at, const wxRect& area)
{
    if (raster.x <= 0 || raster.y <= 0 || area.IsEmpty())
        return wxRect();
    // In 64 bits: a far-off position must not wrap into view.
    const long long left = std::max<long long>(0, static_cast<long long>(area.x) - at.x);
    const long long top = std::max<long long>(0, static_cast<long long>(area.y) - at.y);
    const long long right = std::min<long long>(raster.x, static_cast<long long>(area.x) + area.width - at.x);
    const long long bottom = std::min<long long>(raster.y, static_cast<long long>(area.y) + area.height - at.y);
    if (right <= left || bottom <= top)
        return wxRect();
    return wxRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top));
}

void kwxRasterView::forget()
{
    m_source = nullptr;
    m_part = wxRect();
    m_tiles.clear();
}

void kwxRasterView::draw(wxDC& dc, const kwxBitmap* raster, const wxPoint& at)
{
    if (raster == nullptr || !raster->Ok() || raster->GetWidth() <= 0 || raster->GetHeight() <= 0) {
        forget();
        return;
    }
    const_cast<kwxBitmap*>(raster)->setupRawInterfaceIfNeeded();
    const wxRect part = kwxVisiblePart(raster->GetSize(), at, dcArea(dc));
    if (raster != m_source || part != m_part) {
        m_tiles.clear();
        m_source = raster;
        m_part = part;
        for (int y = part.y; y < part.GetBottom() + 1; y += KWX_RASTER_TILE_SIDE)
            for (int x = part.x; x < part.GetRight() + 1; x += KWX_RASTER_TILE_SIDE) {
                const wxRect r(x, y, std::min(KWX_RASTER_TILE_SIDE, part.GetRight() + 1 - x),
                               std::min(KWX_RASTER_TILE_SIDE, part.GetBottom() + 1 - y));
                wxBitmap bitmap = tileOf(*raster, r);
                if (bitmap.IsOk())
                    m_tiles.push_back({r.GetTopLeft(), bitmap});
            }
    }
    if (m_tiles.empty())
        return;
    const kwxXErrorTrap trap;
    for (const TILE& t : m_tiles)
        dc.DrawBitmap(t.bitmap, at.x + t.at.x, at.y + t.at.y, false);
}

void kwxDrawRaster(wxDC& dc, const kwxBitmap* raster, const wxPoint& at)
{
    kwxRasterView view;
    view.draw(dc, raster, at);
}
