#pragma once
// Process-wide table that turns a signed 16-bit sample s into s / 32767.

extern float fDitherTruncateInt16ToFlt32[65536];
// Entry 32768 of the table, so that it is indexed directly by a signed sample.
extern float* pDitherTruncateInt16ToFlt32;
// True once the table is filled.
extern bool LUT_INT16_TO_FLT32_INIT;

void initLUT_int16_flt32();
