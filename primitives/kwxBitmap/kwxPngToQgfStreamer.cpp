/*
 * Serves an open file as an input stream while overwriting bytes 1 to 3 of what it delivers with
 * the PNG letters. Reads, seeks and tells all go to the one wxFile, whose own position decides
 * where the replacement falls, so it also holds after a seek. The file on disk is not changed.
 */
#include "kwxPngToQgfStreamer.h"

kwxPngToQgfStreamer::kwxPngToQgfStreamer(wxFile* file) : m_file(file), m_ownsFile(true)
{
    if (m_file == nullptr || !m_file->IsOpened())
        m_lasterror = wxSTREAM_READ_ERROR;
}

kwxPngToQgfStreamer::~kwxPngToQgfStreamer()
{
    if (m_ownsFile && m_file != nullptr) {
        m_file->Close();
        delete m_file;
    }
}

size_t kwxPngToQgfStreamer::OnSysRead(void* buffer, size_t size)
{
    if (m_file == nullptr || !m_file->IsOpened()) {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    // Taken before the read, which moves the position.
    const wxFileOffset start = m_file->Tell();
    const ssize_t got = m_file->Read(buffer, size);
    if (got == wxInvalidOffset || got < 0) {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    if (got == 0) {
        m_lasterror = wxSTREAM_EOF;
        return 0;
    }
    m_lasterror = wxSTREAM_NO_ERROR;
    // Restore by file position, so that a read that ends inside the signature
    // and the one after it together still deliver "PNG".
    static const char png[3] = {'P', 'N', 'G'};
    auto* bytes = static_cast<char*>(buffer);
    // Patches just the overlap of this read with positions 1 to 3. A read of 4 bytes from position
    // 2 gets 'N' in bytes[0] and 'G' in bytes[1]; one starting at 4 or later is left alone.
    for (wxFileOffset pos = 1; pos <= 3; ++pos)
        if (start >= 0 && pos >= start && pos < start + got)
            bytes[pos - start] = png[pos - 1];
    return static_cast<size_t>(got);
}

wxFileOffset kwxPngToQgfStreamer::OnSysSeek(wxFileOffset offset, wxSeekMode mode)
{
    if (m_file == nullptr || !m_file->IsOpened())
        return wxInvalidOffset;
    return m_file->Seek(offset, mode);
}

wxFileOffset kwxPngToQgfStreamer::OnSysTell() const
{
    return m_file != nullptr && m_file->IsOpened() ? m_file->Tell() : wxInvalidOffset;
}

wxFileOffset kwxPngToQgfStreamer::GetLength() const
{
    return m_file != nullptr && m_file->IsOpened() ? m_file->Length() : wxInvalidOffset;
}

bool kwxPngToQgfStreamer::IsSeekable() const
{
    // Only a disk file counts as seekable; a pipe or terminal does not.
    return m_file != nullptr && m_file->IsOpened() && m_file->GetKind() == wxFILE_KIND_DISK;
}

bool kwxPngToQgfStreamer::IsOk() const
{
    return wxInputStream::IsOk() && m_file != nullptr && m_file->IsOpened();
}
