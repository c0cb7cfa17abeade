#pragma once
// A memory device context over a kwxBitmap, so that the toolkit can draw text
// and shapes into a raster. Selecting a raster copies its pixels into a
// temporary toolkit bitmap; deselecting (or destroying the DC) copies back
// only the pixels the toolkit changed. A full copy-back would alter untouched
// semi-transparent pixels, because the toolkit keeps them premultiplied.
#include "kwxBitmap.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

class kwxMemoryDC : public wxMemoryDC
{
public:
    kwxMemoryDC();
    // Selects the raster at once.
    explicit kwxMemoryDC(kwxBitmap* raster);
    ~kwxMemoryDC() override;

    // Selects a raster (null only deselects); the one selected before gets the
    // toolkit's changes first. A raster that is empty or not Ok() is not
    // selected (IsOk() is then false).
    void SelectRaster(kwxBitmap* raster);
    // Writes the changes back and deselects.
    void DeselectRaster();
    kwxBitmap* GetRaster() const { return m_raster; }

private:
    kwxBitmap* m_raster = nullptr;
    wxBitmap m_bitmap;
    wxImage m_before; // the toolkit's view of the pixels before any drawing

    wxDECLARE_DYNAMIC_CLASS(kwxMemoryDC);
};
