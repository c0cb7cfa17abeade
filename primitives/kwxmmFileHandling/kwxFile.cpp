/*
 * Opens files by tolerant paths and moves bytes between them and memory blocks or byte FIFOs.
 * Backslashes in a path become slashes; then the modes that read go through kwxOpenRegularFile,
 * whose descriptor is attached to the wxFile base, while the write-only modes use wxFile::Open.
 * The block and FIFO readers are built on the Read defined here, which turns an error into 0, so
 * their loops end both at the end of the file and on a failure. The free functions at the end use
 * a kwxFile to measure a file or to find out why it could not be opened.
 */
#include "kwxFile.h"

#include "kwxMessage.h"
#include "kwxRegularFile.h"
#include "ulxLog.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kErrorStyle = 516; // OK button, error icon
constexpr int kFifoPiece = 1024;

wxString fromLocal8Bit(const char* path)
{
    if (path == nullptr)
        return wxString();
    // FromUTF8 answers an empty string for bytes that are not valid UTF-8, so an empty result from
    // non-empty input means the path must be converted with the C library's locale instead.
    wxString s = wxString::FromUTF8(path);
    if (s.empty() && path[0] != '\0')
        s = wxString(path, wxConvLibc);
    return s;
}

} // namespace

wxString cleanUpPathSeparators(wxString path)
{
    path.Replace("\\", "/");
    return path;
}

kwxFile::kwxFile(const char* path, wxFile::OpenMode mode)
{
    const wxString clean = cleanUpPathSeparators(fromLocal8Bit(path));
    // A failed open leaves the object without a descriptor, so IsOpened() is the only sign of it.
    if (mode == wxFile::read || mode == wxFile::read_write) {
        const int fd = kwxOpenRegularFile(clean, mode == wxFile::read_write);
        if (fd >= 0)
            Attach(fd);
        return;
    }
    wxLogNull quiet;
    wxFile::Open(clean, mode, wxS_DEFAULT);
}

kwxFile::kwxFile(const char* path, kwxOpenMode mode)
{
    OpenKwx(fromLocal8Bit(path), mode);
}

kwxFile::kwxFile(const wxString& path, kwxOpenMode mode)
{
    OpenKwx(path, mode);
}

kwxFile::~kwxFile() = default;

// kwxCreateReadWrite maps to plain write here, which alone would not permit reading; OpenKwx
// therefore tests for that mode itself before it uses the mapped value.
wxFile::OpenMode kwxFile::getWxMode(kwxOpenMode mode)
{
    switch (mode) {
    case kwxWrite:
    case kwxCreateReadWrite:
        return wxFile::write;
    case kwxReadWrite:
        return wxFile::read_write;
    case kwxAppend:
        return wxFile::write_append;
    case kwxWriteExclusive:
        return wxFile::write_excl;
    default:
        return wxFile::read;
    }
}

bool kwxFile::OpenKwx(const wxString& path, kwxOpenMode mode)
{
    wxLogNull quiet; // failures are the caller's to report
    if (IsOpened())
        Close();
    const wxString clean = cleanUpPathSeparators(path);
    // Every mode that reads opens only regular files, without blocking: a FIFO
    // named as an impulse or a state file would otherwise wait for a writer
    // for ever.
    const wxFile::OpenMode wxMode = getWxMode(mode);
    if (mode == kwxCreateReadWrite || wxMode == wxFile::read || wxMode == wxFile::read_write) {
        const int fd = kwxOpenRegularFile(clean, wxMode != wxFile::read, mode == kwxCreateReadWrite);
        if (fd < 0)
            return false;
        // Truncation waits until the descriptor is known to belong to a regular file. The
        // descriptor is not attached yet, so a failure has to close it by hand.
        if (mode == kwxCreateReadWrite && ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return false;
        }
        Attach(fd);
        return true;
    }
    return wxFile::Open(clean, wxMode, wxS_DEFAULT);
}

// Hides the base class method, whose error value is -1. A result of 0 can mean the end of the
// file, an error, a closed file or a null buffer.
int kwxFile::Read(void* buffer, unsigned long count)
{
    if (!IsOpened() || buffer == nullptr)
        return 0;
    // Keeps the byte count within the int that is returned.
    if (count > static_cast<unsigned long>(INT_MAX))
        count = INT_MAX;
    wxLogNull quiet;
    const ssize_t n = wxFile::Read(buffer, count);
    return n < 0 ? 0 : static_cast<int>(n);
}

unsigned char* kwxFile::getAsBlock(int& size)
{
    size = 0;
    if (!IsOpened())
        return nullptr;
    wxLogNull quiet;
    if (Seek(0) != 0)
        return nullptr;
    const wxFileOffset length = Length();
    if (length < 0 || length > INT_MAX)
        return nullptr;
    const int n = static_cast<int>(length);
    // An empty file still gets a one-byte block, so that null is left to mean failure.
    unsigned char* block = new unsigned char[n > 0 ? n : 1];
    int got = 0;
    // One read may deliver fewer bytes than asked for, so reading goes on until the block is full
    // or nothing more comes.
    while (got < n) {
        const int r = Read(block + got, static_cast<unsigned long>(n - got));
        if (r <= 0)
            break;
        got += r;
    }
    if (got != n) {
        delete[] block;
        return nullptr;
    }
    size = n;
    return block;
}

int kwxFile::WriteFifo(const kwxFifo<unsigned char>& fifo, bool withLength)
{
    if (!IsOpened())
        return 0;
    wxLogNull quiet;
    int written = 0;
    if (withLength) {
        const std::uint32_t n = static_cast<std::uint32_t>(fifo.getFilled());
        // Shifting makes the byte order independent of the machine: a count of 300 is stored as 2C
        // 01 00 00.
        const unsigned char le[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                     static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
        written += static_cast<int>(Write(le, 4));
    }
    if (fifo.getFilled() > 0)
        written += static_cast<int>(Write(fifo.getData(), static_cast<size_t>(fifo.getFilled())));
    // The length prefix counts too: 10 bytes in the FIFO with withLength set give 14 when all is
    // written.
    return written;
}

int kwxFile::ReadFifo(kwxFifo<unsigned char>& fifo, int size, bool acceptShort)
{
    if (!IsOpened() || size == 0 || size < -1)
        return 0;
    alignas(32) unsigned char piece[kFifoPiece];
    if (size == -1) {
        int total = 0;
        for (;;) {
            const int n = Read(piece, kFifoPiece);
            if (n > 0 && fifo.put(piece, n))
                total += n;
            // A piece that is not full ends the loop. A rest of 2500 bytes arrives as 1024, 1024
            // and 452.
            if (n < kFifoPiece)
                break;
        }
        return total;
    }
    // Never allocate more than the file can still deliver.
    wxLogNull quiet;
    const wxFileOffset pos = Tell();
    const wxFileOffset len = Length();
    long long wanted = size;
    // At position 60 of a 100-byte file a request for 64 bytes is cut to 40; at or past the end it
    // becomes 0.
    if (pos >= 0 && len >= 0 && len - pos < wanted)
        wanted = len - pos > 0 ? len - pos : 0;
    const int start = fifo.getFilled();
    int got = 0;
    if (wanted > 0) {
        // Room is reserved first, so the bytes go from the file straight into the FIFO's own
        // memory behind what it already holds.
        if (!fifo.put(nullptr, static_cast<int>(wanted)))
            return 0;
        while (got < wanted) {
            const int r = Read(fifo.getData() + start + got, static_cast<unsigned long>(wanted - got));
            if (r <= 0)
                break;
            got += r;
        }
        fifo.filled = start; // drop the reserved room again; re-added below when kept
    }
    // The test uses the requested size, not the cut one: 40 of 64 bytes without acceptShort leave
    // the FIFO as it was, yet 40 is returned and the file position has moved on.
    if (got > 0 && (acceptShort || got == size))
        fifo.filled = start + got;
    return got;
}

long long kwxGetFileSize(const wxString& path)
{
    kwxFile f(path, kwxFile::kwxRead);
    if (!f.IsOpened())
        return 0;
    wxLogNull quiet;
    const wxFileOffset len = f.Length();
    return len < 0 ? 0 : static_cast<long long>(len);
}

wxString describeProblemWithFile(const wxString& path)
{
    const wxString clean = cleanUpPathSeparators(path);
    const wxScopedCharBuffer utf8 = clean.utf8_str();
    // The tests run from the specific to the general. A directory also passes stat, so it must be
    // recognised first. The last text is reached when the file opens normally now.
    if (wxFileName::DirExists(clean))
        return wxString::Format("Tried to open file %s\nbut it is really a directory.", clean);
    // A FIFO or a device exists too; it is refused by the open below.
    struct stat st;
    if (::stat(clean.fn_str(), &st) != 0)
        return wxString::Format("The file %s\ndoes not seem to exist.", clean);
    if (::access(utf8.data(), R_OK) != 0)
        return wxString::Format("You do not have read permission to the file\n%s", clean);
    kwxFile f(clean, kwxFile::kwxRead);
    if (!f.IsOpened())
        return wxString::Format("The file %s\ncan't be opened. Please check the file permissions.", clean);
    f.Close();
    return wxString::Format("Unknown error opening file %s", clean);
}

void reportProblemWithFile(const wxString& path)
{
    const wxString text = describeProblemWithFile(path);
    // The text is passed as an argument and not as the format, so a percent sign in a path is
    // printed as it is.
    kwxMessage(kErrorStyle, "%s", static_cast<const char*>(text.utf8_str()));
}
