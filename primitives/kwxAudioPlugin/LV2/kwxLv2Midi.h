#pragma once
// MIDI from the host's event port as the engine takes it: channel messages
// only, every one as a message on the first channel (channel bits cleared),
// data bytes held to seven bits. System messages and running status carry
// nothing the engine uses.
#include <cstdint>

struct kwxLv2ShortMessage
{
    unsigned char status;
    unsigned char data1;
    unsigned char data2;
};

inline bool kwxLv2ToShortMessage(const std::uint8_t* bytes, std::uint32_t size, kwxLv2ShortMessage& out)
{
    if (bytes == nullptr || size < 1 || bytes[0] < 0x80 || bytes[0] >= 0xF0)
        return false;
    out.status = static_cast<unsigned char>(bytes[0] & 0xF0);
    out.data1 = size > 1 ? static_cast<unsigned char>(bytes[1] & 0x7F) : 0;
    out.data2 = size > 2 ? static_cast<unsigned char>(bytes[2] & 0x7F) : 0;
    return true;
}
