#pragma once
// Settings of the speaker break-up stage, stored inside the cabinet preset.
#include "kwxCrackers.h"

struct SPEAKER_DIST_SET
{
    float32le amountA;   // strength of the log curve on the signal's slope
    float32le amountB;   // strength of the arc-tangent curve on its integral
    int32le reserved[4]; // written as 0, never read
};
static_assert(sizeof(SPEAKER_DIST_SET) == 24);
