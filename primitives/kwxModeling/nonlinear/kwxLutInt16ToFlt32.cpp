/*
 * Fills the 16-bit sample conversion table on the first call; later calls return at once.
 */
#include "kwxLutInt16ToFlt32.h"

float fDitherTruncateInt16ToFlt32[65536];
float* pDitherTruncateInt16ToFlt32 = nullptr;
bool LUT_INT16_TO_FLT32_INIT = false;

void initLUT_int16_flt32()
{
    if (LUT_INT16_TO_FLT32_INIT)
        return;
    // Reciprocal of 32767 refined by one Newton step, in single precision.
    const float r0 = 1.0f / 32767.0f;
    const float r = 2.0f * r0 - 32767.0f * r0 * r0;
    // Entry k belongs to sample k - 32768: entry 0 is about -1.00003, entry 32768 is 0.
    for (int k = 0; k < 65536; ++k)
        fDitherTruncateInt16ToFlt32[k] = static_cast<float>(k - 32768) * r;
    pDitherTruncateInt16ToFlt32 = fDitherTruncateInt16ToFlt32 + 32768;
    LUT_INT16_TO_FLT32_INIT = true;
}
