/*
 * Lets toolkit drawing reach a raster by way of a temporary 32-bit bitmap. Selecting takes two
 * conversions of the same image, one to draw on and one as the reference for later comparison.
 * Deselecting compares the drawn bitmap with that reference and writes the differing pixels into
 * the raster, which must therefore outlive its selection.
 */
#include "kwxMemoryDC.h"

wxIMPLEMENT_DYNAMIC_CLASS(kwxMemoryDC, wxMemoryDC);

kwxMemoryDC::kwxMemoryDC() = default;

kwxMemoryDC::kwxMemoryDC(kwxBitmap* raster)
{
    SelectRaster(raster);
}

kwxMemoryDC::~kwxMemoryDC()
{
    // The write-back has to happen here, while the bitmap and the reference image still exist.
    DeselectRaster();
}

void kwxMemoryDC::SelectRaster(kwxBitmap* raster)
{
    // Must come first: the previous raster's changes are still in m_bitmap, which is replaced
    // below.
    DeselectRaster();
    if (raster == nullptr || !raster->Ok() || raster->GetWidth() <= 0 || raster->GetHeight() <= 0)
        return;
    const wxImage image = raster->cloneToImage();
    if (!image.IsOk())
        return;
    m_bitmap = wxBitmap(image, 32);
    if (!m_bitmap.IsOk())
        return;
    // What an untouched pixel reads after a trip through the toolkit's own
    // (premultiplied) storage: the same image selected into a DC and back.
    {
        wxBitmap probe(image, 32);
        wxMemoryDC trip(probe);
        trip.SelectObject(wxNullBitmap);
        m_before = probe.ConvertToImage();
    }
    // Set only once everything has succeeded, so after a failed selection DeselectRaster finds
    // null and does nothing.
    m_raster = raster;
    SelectObject(m_bitmap);
}

void kwxMemoryDC::DeselectRaster()
{
    if (m_raster == nullptr)
        return;
    // The bitmap is released from the DC before its pixels are read.
    SelectObject(wxNullBitmap);
    const wxImage after = m_bitmap.ConvertToImage();
    kwxBitmap* raster = m_raster;
    m_raster = nullptr;
    const int w = raster->GetWidth(), h = raster->GetHeight();
    if (after.IsOk() && m_before.IsOk() && after.GetWidth() == w && after.GetHeight() == h && m_before.GetWidth() == w &&
        m_before.GetHeight() == h && raster->rawPixels() != nullptr) {
        const unsigned char* now = after.GetData();
        const unsigned char* nowAlpha = after.HasAlpha() ? after.GetAlpha() : nullptr;
        const unsigned char* was = m_before.GetData();
        const unsigned char* wasAlpha = m_before.HasAlpha() ? m_before.GetAlpha() : nullptr;
        for (int y = 0; y < h; ++y) {
            unsigned char* p = raster->at(0, y);
            for (int x = 0; x < w; ++x, p += 4, now += 3, was += 3) {
                // Both alpha pointers advance here, ahead of the continue, to stay in step with
                // the colour pointers. An image without alpha counts as opaque.
                const unsigned char an = nowAlpha != nullptr ? *nowAlpha++ : 255;
                const unsigned char aw = wasAlpha != nullptr ? *wasAlpha++ : 255;
                if (an == aw && now[0] == was[0] && now[1] == was[1] && now[2] == was[2])
                    continue;
                p[0] = an;
                p[1] = now[0];
                p[2] = now[1];
                p[3] = now[2];
            }
        }
    }
    m_bitmap = wxBitmap();
    m_before = wxImage();
}
