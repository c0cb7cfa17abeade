#pragma once
// Decibels, potentiometer tapers, table interpolation and parallel resistors,
// shared by the filter and circuit primitives. Single precision in both engines.
//
// The system's decibel is 8.656 * ln(gain), not 20 * log10(gain): presets and
// models were tuned with it. -FLT_MAX dB stands for a gain of exactly 0.

// One point of an interpolation table: abscissa, then ordinate.
struct iARRAY
{
    float x;
    float y;
};

// The decibel value that means silence.
inline constexpr float kwxSilenceDb = -3.40282347e+38f;

float kwxDbToGain(float dB);
float kwxGainToDb(float gain);

// b^(2(1 - p)) with p clamped to 0..1: 1 at the top, b^2 at the bottom.
float linToLogTaper(float position, float endValue);
float logTaper(float position, float endValue);
float linToLogTaperA(float position); // end value 0.1
float linToLogTaperB(float position); // end value 0.3

// Piecewise-linear lookup in a table ordered by ascending or descending x; the
// end points hold outside the table. count must be at least 1.
float getInterArray(const iARRAY* table, int count, float x);

// 1 / (1/a + 1/b); 1 ohm when either resistance is not positive.
float kwxParallellResistors(float a, float b);
