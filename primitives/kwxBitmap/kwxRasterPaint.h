#pragma once
// Showing a raster in a window. Only the part of the raster that falls inside
// the DC's area is handed to the drawing library, in tiles of at most
// KWX_RASTER_TILE_SIDE pixels a side: the X server refuses pixmaps over
// 32,767 pixels a side, and the toolkit's answer to that refusal ends the
// process, which for a plug-in's editor is the host. X errors caused by the
// drawing's own requests are caught with the toolkit's error trap (pushed
// and popped around them; the process's error handler stays the host's).
#include "kwxBitmap.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>

#include <memory>
#include <vector>

struct _cairo_surface;

constexpr int KWX_RASTER_TILE_SIDE = 4096;

// While one stands, X errors caused by the requests made (on the toolkit's
// display, when it is an X display) are dropped instead of reaching the
// handler that ends the process: the toolkit's own trap, pushed and popped.
// Nothing is waited for; errors that come back later still fall in its range.
class kwxXErrorTrap
{
public:
    kwxXErrorTrap();
    ~kwxXErrorTrap();
    kwxXErrorTrap(const kwxXErrorTrap&) = delete;
    kwxXErrorTrap& operator=(const kwxXErrorTrap&) = delete;

private:
    void* m_display = nullptr; // the GdkDisplay the trap was pushed on
};

// Drawing-library copies of the visible part of one raster (premultiplied, as
// cairo draws them), kept from one paint to the next while the raster and the
// DC's area stay the same.
class kwxRasterView
{
public:
    kwxRasterView() = default;
    ~kwxRasterView();
    kwxRasterView(const kwxRasterView&) = delete;
    kwxRasterView& operator=(const kwxRasterView&) = delete;
    // Draws the raster with its top-left corner at `at` (logical units of
    // the DC). A null or empty raster draws nothing.
    void draw(wxDC& dc, const kwxBitmap* raster, const wxPoint& at);
    // The next draw converts the raster anew (its pixels have changed).
    void forget();
    // The part of the raster the last draw showed, in the raster's pixels.
    const wxRect& shownPart() const { return m_part; }

private:
    struct TILE
    {
        wxPoint at; // in the raster's pixels
        std::shared_ptr<_cairo_surface> surface;
    };
    const kwxBitmap* m_source = nullptr;
    wxRect m_part;
    std::vector<TILE> m_tiles;
};

// Draws the raster once (nothing kept), as kwxRasterView::draw.
void kwxDrawRaster(wxDC& dc, const kwxBitmap* raster, const wxPoint& at = wxPoint(0, 0));
// The part of a raster of the given size placed at `at` that a DC whose
// area is `area` (logical units) can show, in the raster's pixels; empty
// when none of it can.
wxRect kwxVisiblePart(const wxSize& raster, const wxPoint& at, const wxRect& area);
