#pragma once
// The byte-file handle used for every file the system reads or writes itself:
// the toolkit's file with a tolerant path syntax (backslashes become slashes),
// the system's own open modes, a whole-file read and transfers to and from byte
// FIFOs. Opening failures are not reported here; callers test IsOpened() and
// usually call reportProblemWithFile with the same path.
#include "kwxFifo.h"
#include "kwxRegularFile.h"

#include <wx/file.h>
#include <wx/string.h>

class kwxFile : public wxFile
{
public:
    // Any other value opens for reading too: a fixed type keeps such values defined.
    enum kwxOpenMode : int
    {
        kwxRead = 0,          // read only; the file must exist
        kwxWrite = 1,         // create, or truncate an existing file
        kwxReadWrite = 2,     // read and write an existing file from its start
        kwxAppend = 3,        // write at the end, creating the file when missing
        kwxWriteExclusive = 4, // a new file; fails when it exists
        kwxCreateReadWrite = 5 // create empty, then read and write
    };

    kwxFile() = default;
    kwxFile(const char* path, wxFile::OpenMode mode);
    kwxFile(const char* path, kwxOpenMode mode);
    kwxFile(const wxString& path, kwxOpenMode mode);
    virtual ~kwxFile();

    static wxFile::OpenMode getWxMode(kwxOpenMode mode);

    // Opens path (backslashes turned to slashes) with one of the modes above.
    bool OpenKwx(const wxString& path, kwxOpenMode mode);

    // Up to count bytes; an error reads as 0 bytes, never -1.
    int Read(void* buffer, unsigned long count);

    // The whole file as a new block the caller frees with delete[]; null (size
    // 0) on any short read or when the file is too large for an int size. An
    // empty file gives a non-null block and size 0.
    unsigned char* getAsBlock(int& size);

    // Writes the bytes the FIFO holds, preceded by their count as a 32-bit
    // little-endian integer when withLength is set. The FIFO is not changed.
    int WriteFifo(const kwxFifo<unsigned char>& fifo, bool withLength);

    // size -1: appends the rest of the file. size > 0: reads up to size bytes
    // and appends them when all came or acceptShort is set. Answers the count
    // read. A size larger than what is left in the file never allocates more
    // than what is left.
    int ReadFifo(kwxFifo<unsigned char>& fifo, int size, bool acceptShort);
};

// A copy of path with every backslash replaced by a slash.
wxString cleanUpPathSeparators(wxString path);

// The length of the file in bytes; 0 when it cannot be opened.
long long kwxGetFileSize(const wxString& path);

// Tells the user in one message why opening path failed.
void reportProblemWithFile(const wxString& path);

// The text reportProblemWithFile shows for path (exposed for tests).
wxString describeProblemWithFile(const wxString& path);
