/*
 * Converts between decibels and gain, maps pot positions to gains and interpolates tables, all as
 * pure functions without shared state. The two decibel functions are inverses up to rounding, and
 * the taper variants go through linToLogTaper.
 */
#include "kwxFilterMath.h"

#include <algorithm>
#include <cmath>

float kwxDbToGain(float dB)
{
    // Exact compare: only this one value gives a true 0.
    if (dB == kwxSilenceDb)
        return 0.0f;
    const float q = dB / 8.656f;
    return static_cast<float>(std::exp(static_cast<double>(q)));
}

float kwxGainToDb(float gain)
{
    if (gain <= 0.0f)
        return kwxSilenceDb;
    return static_cast<float>(std::log(static_cast<double>(gain)) * 4.328 * 2.0);
}

float linToLogTaper(float position, float endValue)
{
    // With this argument order a NaN position becomes 0.
    const float p = std::min(1.0f, std::max(0.0f, position));
    const float k = static_cast<float>(2.0 * std::log(static_cast<double>(endValue)));
    // End value 0.1 at position 0.5 gives e = -2.303, hence 0.1; position 0 gives 0.01.
    const float e = (1.0f - p) * k;
    return static_cast<float>(std::exp(static_cast<double>(e)));
}

float logTaper(float position, float endValue)
{
    return linToLogTaper(position, endValue);
}

float linToLogTaperA(float position)
{
    return linToLogTaper(position, 0.1f);
}

float linToLogTaperB(float position)
{
    return linToLogTaper(position, 0.3f);
}

float getInterArray(const iARRAY* table, int count, float x)
{
    const iARRAY& first = table[0];
    const iARRAY& last = table[count - 1];
    if (first.x > last.x) {
        if (x >= first.x)
            return first.y;
        if (x <= last.x)
            return last.y;
        int i = 1;
        while (i < count - 1 && !(table[i].x <= x))
            ++i;
        // Weight of the earlier point: between (10, 1) and (4, 7), x = 6 gives t = 1/3 and y = 5.
        const float t = (x - table[i].x) / (table[i - 1].x - table[i].x);
        return table[i - 1].y * t + (1.0f - t) * table[i].y;
    }
    if (x <= first.x)
        return first.y;
    if (x >= last.x)
        return last.y;
    int i = 1;
    while (i < count - 1 && !(table[i].x >= x))
        ++i;
    const float e = (table[i].x - x) / (table[i].x - table[i - 1].x);
    return table[i - 1].y * e + (1.0f - e) * table[i].y;
}

float kwxParallellResistors(float a, float b)
{
    // 100 and 300 give 75.
    if (a > 0.0f && b > 0.0f)
        return 1.0f / (1.0f / a + 1.0f / b);
    return 1.0f;
}
