#include "kwxRasterPaint.h"

#include <wx/graphics.h>
#include <wx/image.h>

#include <cairo.h>

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cstdint>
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

// A toolkit bitmap of one rectangle of the raster, straight alpha kept: for a
// DC that does not draw with cairo.
wxBitmap bitmapOf(const kwxBitmap& raster, const wxRect& r)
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

// c * a / 255 rounded, as GDK premultiplies a picture for cairo: the pixels
// shown are the ones the toolkit's own bitmaps showed.
inline std::uint32_t premultiplied(unsigned c, unsigned a)
{
    const unsigned t = c * a + 0x80;
    return ((t >> 8) + t) >> 8;
}

// A cairo picture of one rectangle of the raster (premultiplied ARGB words),
// made in one pass; null when cairo cannot make one.
std::shared_ptr<_cairo_surface> surfaceOf(const kwxBitmap& raster, const wxRect& r)
{
    const unsigned char* pixels = raster.rawPixels();
    const int stride = raster.rawStride();
    if (pixels == nullptr || r.IsEmpty())
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.width, r.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    const int outStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < r.height; ++y) {
        const unsigned char* p = pixels + static_cast<std::size_t>(r.y + y) * stride + 4 * static_cast<std::size_t>(r.x);
        auto* q = reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y) * outStride);
        for (int x = 0; x < r.width; ++x, p += 4) {
            const unsigned a = p[0];
            if (a == 255)
                q[x] = 0xff000000u | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
            else
                q[x] = a << 24 | premultiplied(p[1], a) << 16 | premultiplied(p[2], a) << 8 | premultiplied(p[3], a);
        }
    }
    cairo_surface_mark_dirty(surface);
    return std::shared_ptr<_cairo_surface>(surface, cairo_surface_destroy);
}

// The part's tiles, left to right and top to bottom.
template <typename Fn>
void forEachTile(const wxRect& part, Fn&& fn)
{
    for (int y = part.y; y < part.GetBottom() + 1; y += KWX_RASTER_TILE_SIDE)
        for (int x = part.x; x < part.GetRight() + 1; x += KWX_RASTER_TILE_SIDE)
            fn(wxRect(x, y, std::min(KWX_RASTER_TILE_SIDE, part.GetRight() + 1 - x),
                      std::min(KWX_RASTER_TILE_SIDE, part.GetBottom() + 1 - y)));
}

// The cairo context a DC draws with (logical units already mapped), if any.
cairo_t* cairoOf(wxDC& dc)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    return gc != nullptr ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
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

kwxRasterView::~kwxRasterView()
{
    forget();
}

void kwxRasterView::forget()
{
    m_source = nullptr;
    m_part = wxRect();
    if (m_tiles.empty())
        return;
    // The drawing library frees its server copies of the tiles with them.
    const kwxXErrorTrap trap;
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
    cairo_t* cr = cairoOf(dc);
    // Around the drawing and the tiles it replaces (freeing a tile frees what
    // the drawing library made of it on the server).
    const kwxXErrorTrap trap;
    if (raster != m_source || part != m_part || m_tiles.empty()) {
        m_tiles.clear();
        m_source = raster;
        m_part = part;
        if (cr != nullptr)
            forEachTile(part, [&](const wxRect& r) { m_tiles.push_back({r.GetTopLeft(), surfaceOf(*raster, r)}); });
    }
    if (cr == nullptr) {
        forEachTile(part, [&](const wxRect& r) {
            const wxBitmap bitmap = bitmapOf(*raster, r);
            if (bitmap.IsOk())
                dc.DrawBitmap(bitmap, at.x + r.x, at.y + r.y, false);
        });
        return;
    }
    for (const TILE& t : m_tiles) {
        if (t.surface == nullptr)
            continue;
        // As the toolkit draws a bitmap: pixel for pixel, over what is there.
        cairo_save(cr);
        cairo_set_source_surface(cr, t.surface.get(), at.x + t.at.x, at.y + t.at.y);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
}

void kwxDrawRaster(wxDC& dc, const kwxBitmap* raster, const wxPoint& at)
{
    kwxRasterView view;
    view.draw(dc, raster, at);
}
