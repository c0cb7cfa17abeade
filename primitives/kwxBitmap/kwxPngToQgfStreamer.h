#pragma once
// Input stream over a ".qgf" file that hands the PNG decoder a PNG: whatever a
// read delivers of file bytes 1 to 3 becomes "PNG" (the file's own bytes there
// are never looked at); every other byte passes unchanged.
#include <wx/file.h>
#include <wx/stream.h>

class kwxPngToQgfStreamer : public wxInputStream
{
public:
    // Takes ownership of file (closed and deleted with the stream). A file that
    // is not open puts the stream into the read-error state at once.
    explicit kwxPngToQgfStreamer(wxFile* file);
    ~kwxPngToQgfStreamer() override;

    kwxPngToQgfStreamer(const kwxPngToQgfStreamer&) = delete;
    kwxPngToQgfStreamer& operator=(const kwxPngToQgfStreamer&) = delete;

    wxFileOffset GetLength() const override;
    bool IsSeekable() const override;
    bool IsOk() const override;

protected:
    size_t OnSysRead(void* buffer, size_t size) override;
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override;

private:
    wxFile* m_file;
    bool m_ownsFile;
};
