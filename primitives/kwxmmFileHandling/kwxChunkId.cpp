/*
 * Builds and compares chunk identifiers from one table of four-character codes, indexed by
 * kwxChunkIndex. RIFF identifiers use the code alone, while Wave64 ones add a shared 12-byte tail,
 * except for the master entry with its own 16 bytes.
 */
#include "kwxChunkId.h"

namespace {

// The order must follow kwxChunkIndex, whose values index this array.
const char* const kFourccs[KWX_CHUNK_COUNT] = {"RIFF", "WAVE", "fmt ", "fact", "data", "cart", "PSMK",
                                                "MEXT", "bext", "LIST", "    ", "edat", "ekey", "kwxe"};

const unsigned char kWave64Riff[16] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                       0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
const unsigned char kWave64Tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

// Changes ASCII letters only, whatever the locale; the blank in "fmt " stays as it is.
unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

} // namespace

const char* kwxChunkFourcc(int index)
{
    return index >= 0 && index < KWX_CHUNK_COUNT ? kFourccs[index] : nullptr;
}

kwxChunkId kwxChunkIdFor(int index, bool wave64)
{
    kwxChunkId id;
    const char* cc = kwxChunkFourcc(index);
    // An index outside the table yields an all-zero identifier.
    if (cc == nullptr)
        return id;
    if (wave64 && index == KWX_CHUNK_RIFF) {
        std::memcpy(id.bytes, kWave64Riff, 16);
        return id;
    }
    std::memcpy(id.bytes, cc, 4);
    if (wave64)
        std::memcpy(id.bytes + 4, kWave64Tail, 12);
    return id;
}

int kwxChunkIndexOfFourcc(const unsigned char* fourBytes)
{
    for (int i = 0; i < KWX_CHUNK_COUNT; ++i) {
        // The entry holds four blanks, which would otherwise match a blank code.
        if (i == KWX_CHUNK_FORM)
            continue;
        const unsigned char* cc = reinterpret_cast<const unsigned char*>(kFourccs[i]);
        bool same = true;
        for (int k = 0; k < 4 && same; ++k)
            same = upper(cc[k]) == upper(fourBytes[k]);
        if (same)
            return i;
    }
    return -1;
}

bool kwxChunkIdsMatch(const kwxChunkId& a, const kwxChunkId& b, int compareBytes)
{
    for (int k = 0; k < 4; ++k)
        if (upper(a.bytes[k]) != upper(b.bytes[k]))
            return false;
    // compareBytes may be at most 16, the size of the array; 4 or less compares just the code.
    return compareBytes <= 4 || std::memcmp(a.bytes + 4, b.bytes + 4, static_cast<std::size_t>(compareBytes - 4)) == 0;
}
