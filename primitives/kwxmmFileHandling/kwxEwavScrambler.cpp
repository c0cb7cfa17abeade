/*
 * XORs a buffer with a keystream computed from a number and a byte position, keeping no state
 * between calls. The buffer routine makes one word for up to four bytes, while the single-byte
 * routine computes the same value directly.
 */
#include "kwxEwavScrambler.h"

namespace {

std::uint32_t mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

std::uint32_t keyOf(std::int32_t number)
{
    return static_cast<std::uint32_t>(number) * 0x85EBCA6Bu + 0x6A09E667u;
}

std::uint32_t word(std::uint32_t key, std::uint64_t block)
{
    return mix(key ^ (static_cast<std::uint32_t>(block) * 0x9E3779B9u) ^ static_cast<std::uint32_t>(block >> 32));
}

} // namespace

unsigned char kwxEwavScrambler::keyByte(std::uint64_t offset, std::int32_t encodingNumber)
{
    if (encodingNumber == 0)
        return 0;
    return static_cast<unsigned char>(word(keyOf(encodingNumber), offset / 4) >> (8 * (offset % 4)));
}

void kwxEwavScrambler::apply(void* data, std::size_t size, std::uint64_t offset, std::int32_t encodingNumber)
{
    if (encodingNumber == 0 || data == nullptr)
        return;
    unsigned char* p = static_cast<unsigned char*>(data);
    const std::uint32_t key = keyOf(encodingNumber);
    std::size_t i = 0;
    while (i < size) {
        const std::uint64_t pos = offset + i;
        const std::uint32_t w = word(key, pos / 4);
        // Starting at pos % 4 lets a piece begin inside a word: at offset 6, bytes 2 and 3 of word
        // 1 come first, then word 2 from its byte 0.
        for (unsigned b = static_cast<unsigned>(pos % 4); b < 4 && i < size; ++b, ++i)
            p[i] ^= static_cast<unsigned char>(w >> (8 * b));
    }
}
