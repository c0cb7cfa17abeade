#pragma once
// Chunk identifiers of RIFF (4-byte FOURCC) and Wave64 (16-byte GUID) files,
// and the table of the chunks the system knows. A Wave64 GUID of a table entry
// is its FOURCC followed by F3 AC D3 11 8C D1 00 C0 4F 8E DB 8A (the pattern
// of the Wave64 "wave", "fmt ", "fact" and "data" GUIDs); the master entry uses
// the Wave64 "riff" GUID.
#include <cstring>

struct kwxChunkId
{
    unsigned char bytes[16] = {};

    bool operator==(const kwxChunkId& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }
};

enum kwxChunkIndex
{
    KWX_CHUNK_RIFF = 0,
    KWX_CHUNK_WAVE = 1,
    KWX_CHUNK_FMT = 2,
    KWX_CHUNK_FACT = 3,
    KWX_CHUNK_DATA = 4,
    KWX_CHUNK_CART = 5,
    KWX_CHUNK_PSMK = 6,
    KWX_CHUNK_MEXT = 7,
    KWX_CHUNK_BEXT = 8,
    KWX_CHUNK_LIST = 9,
    KWX_CHUNK_FORM = 10, // the form type of the file opened most recently by that object
    KWX_CHUNK_EDAT = 11,
    KWX_CHUNK_EKEY = 12,
    KWX_CHUNK_KWXE = 13,
    KWX_CHUNK_COUNT = 14
};

// The FOURCC of table entry index (four blanks for entry 10), null outside the table.
const char* kwxChunkFourcc(int index);

// The identifier of table entry index for RIFF (FOURCC, rest zero) or Wave64.
kwxChunkId kwxChunkIdFor(int index, bool wave64);

// The index of the table entry whose FOURCC equals the four bytes ignoring
// case, -1 when none does. Entry 10 is not matched here.
int kwxChunkIndexOfFourcc(const unsigned char* fourBytes);

// True when the first four bytes agree ignoring case and the remaining
// compareBytes - 4 bytes agree exactly.
bool kwxChunkIdsMatch(const kwxChunkId& a, const kwxChunkId& b, int compareBytes);
