/*
 * Encodes a picture as a PNG in memory, with its colours scrambled beforehand and its signature
 * letters exchanged afterwards. kvnConvertToQgf loads a file, kvnWriteQgf encodes and stores it,
 * and each stage stops at the first failure.
 */
#include "kvnQgfWriter.h"

#include "kwxAtomicWrite.h"
#include "kwxBitmap.h"
#include "kwxQgf.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <cstring>

namespace {

void ensureHandlers()
{
    // Looked up first, so repeated calls add no second handler.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
}

} // namespace

bool kvnQgfEncode(const wxImage& image, std::vector<unsigned char>& out)
{
    out.clear();
    if (!image.IsOk())
        return false;
    ensureHandlers();
    // wxImage objects share pixels when assigned; Copy() makes separate ones, so the caller's
    // picture is not scrambled.
    wxImage scrambled = image.Copy();
    // Transparency is carried as alpha; a mask colour would no longer match
    // after scrambling.
    if (scrambled.HasMask() && !scrambled.HasAlpha())
        scrambled.InitAlpha();
    unsigned char* rgb = scrambled.GetData();
    const long pixels = static_cast<long>(scrambled.GetWidth()) * scrambled.GetHeight();
    for (long i = 0; i < pixels; ++i, rgb += 3)
        kwxQgfScramble(rgb[0], rgb[1], rgb[2]);
    wxMemoryOutputStream stream;
    {
        wxLogNull quiet;
        if (!scrambled.SaveFile(stream, wxBITMAP_TYPE_PNG))
            return false;
    }
    out.resize(stream.GetSize());
    if (out.size() < 8 || stream.CopyTo(out.data(), out.size()) != out.size())
        return false;
    // A PNG starts with one non-text byte followed by the letters PNG. Only bytes 1 to 3 change;
    // the size check above guarantees they exist.
    std::memcpy(out.data() + 1, KWX_QGF_SIGNATURE, 3);
    return true;
}

bool kvnWriteQgf(const wxImage& image, const wxString& path)
{
    std::vector<unsigned char> bytes;
    return kvnQgfEncode(image, bytes) && kwxAtomicWrite(path, bytes.data(), bytes.size());
}

bool kvnConvertToQgf(const wxString& input, const wxString& output)
{
    ensureHandlers();
    wxImage image;
    {
        wxLogNull quiet;
        if (!kwxLoadImageFile(image, input))
            return false;
    }
    return kvnWriteQgf(image, output);
}
