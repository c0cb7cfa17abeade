#pragma once
// Scrambling of the sample data of encoded ".ewav" files (the "data" and
// "edat" payloads of a file whose "kwxe" chunk holds a non-zero number).
//
// The scheme is ours: byte i of a payload (counted from the payload's start) is
// XORed with byte (i mod 4) of the 32-bit word
//     mix(key ^ lo32(i / 4) * 0x9E3779B9 ^ hi32(i / 4)),
//     key = number * 0x85EBCA6B + 0x6A09E667 (all arithmetic modulo 2^32),
// where mix is a 32-bit avalanche (x ^= x >> 16; x *= 0x7FEB352D; x ^= x >> 15;
// x *= 0x846CA68B; x ^= x >> 16) and byte 0 is the word's least significant
// byte. XOR makes scrambling and unscrambling the same operation, and the
// keystream depends only on the offset, so a payload can be processed in
// pieces and rewritten in place. Encoding number 0 leaves the bytes alone.
//
// This hides the data from casual reuse; it is not encryption.
#include <cstddef>
#include <cstdint>

class kwxEwavScrambler
{
public:
    // XORs size bytes that start at payload offset `offset` in place.
    static void apply(void* data, std::size_t size, std::uint64_t offset, std::int32_t encodingNumber);

    // The keystream byte at a payload offset.
    static unsigned char keyByte(std::uint64_t offset, std::int32_t encodingNumber);
};
