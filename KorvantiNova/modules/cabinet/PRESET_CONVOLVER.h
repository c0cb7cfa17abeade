#pragma once
// The cabinet module's preset record, the same little-endian bytes in both
// engines.
#include "SPEAKER_DIST_SET.h"
#include "kwxCrackers.h"

#include <cstddef>

constexpr int KVN_IMPULSE_NAME_BYTES = 1024;

struct PRESET_CONVOLVER
{
    unsigned char name[KVN_IMPULSE_NAME_BYTES]; // UTF-32BE, zero-filled
    boolxe relative;     // name is below the impulse library (118)
    boolxe halfRate;     // FIR at half the rate (117)
    boolxe hiRes;        // trim at -48 dB instead of -32 dB (119)
    float32le bassDb;    // bass shelf gain (150)
    float32le trebleDb;  // treble shelf gain (152)
    SPEAKER_DIST_SET speaker; // break-up amounts (173, 174)
    int32le reserved1068;
    int32le reserved1072;
    float32le bassHz;    // bass shelf corner
    float32le trebleHz;  // treble shelf corner
    float32le spareHz1;  // kept sane at prepare; nothing else reads it
    float32le spareHz2;  // likewise
    int32le reserved[10];
};
static_assert(sizeof(PRESET_CONVOLVER) == 1132);
static_assert(offsetof(PRESET_CONVOLVER, relative) == 1024);
static_assert(offsetof(PRESET_CONVOLVER, speaker) == 1044);
static_assert(offsetof(PRESET_CONVOLVER, bassHz) == 1076);
static_assert(offsetof(PRESET_CONVOLVER, spareHz2) == 1088);
static_assert(offsetof(PRESET_CONVOLVER, reserved) == 1092);
