#pragma once
// Stored model records of a speaker cabinet, its speaker type and its
// microphone, kept inside module preset records: the offsets are part of the
// file format. No module holds them yet; the cabinet, speakers and miking
// editors and the tweak overview use them.
#include <cstddef>

#include "kwxCrackers.h"

// Sizes are stored as inches x 2.56 / 100 (2.56, not 2.54: the format's own factor).
struct CABINETBOX_SET
{
    float32le height;
    float32le width;
    float32le depth;
    int32le speakers; // 1, 2 or 4; names the overview picture tweak_speakers_%d
};
static_assert(sizeof(CABINETBOX_SET) == 16);
static_assert(offsetof(CABINETBOX_SET, height) == 0);
static_assert(offsetof(CABINETBOX_SET, width) == 4);
static_assert(offsetof(CABINETBOX_SET, depth) == 8);
static_assert(offsetof(CABINETBOX_SET, speakers) == 12);

struct SPEAKER_MODEL_SET
{
    int32le model; // position in the speaker-type list, 0 = none
};
static_assert(sizeof(SPEAKER_MODEL_SET) == 4);
static_assert(offsetof(SPEAKER_MODEL_SET, model) == 0);

struct MIKING_SET
{
    float32le distance;   // shown inches x 20 / 100
    float32le position;   // 0 cone .. 1 edge
    float32le angle;      // radians between the two virtual microphones in stereo
    int32le present;      // 0 none, 1 a microphone
    int32le microphone;   // list position - 1
};
static_assert(sizeof(MIKING_SET) == 20);
static_assert(offsetof(MIKING_SET, distance) == 0);
static_assert(offsetof(MIKING_SET, position) == 4);
static_assert(offsetof(MIKING_SET, angle) == 8);
static_assert(offsetof(MIKING_SET, present) == 12);
static_assert(offsetof(MIKING_SET, microphone) == 16);
