#pragma once
// Stored settings of one convolver: the impulse file, how its name resolves,
// half-rate processing and the reverb level. Lives inside module preset records
// and travels byte for byte, reserved words included.
#include <cstring>
#include <type_traits>

#include "kwxCrackers.h"

struct FFT_CONVOLVER_SET
{
    char fileName[256];     // zero-terminated 8-bit path, relative or whole
    boolxe nameIsRelative;  // fileName is relative to the base directory
    boolxe halfRate;        // convolve at half the processing rate
    float32le wet;          // reverb level, 0 .. 10
    int32le reservedWord;   // written 0 by the factory defaults, never read
    int32le reserved[16];   // never read or written here

    FFT_CONVOLVER_SET() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(FFT_CONVOLVER_SET) == 336);
static_assert(std::is_trivially_copyable_v<FFT_CONVOLVER_SET>);
