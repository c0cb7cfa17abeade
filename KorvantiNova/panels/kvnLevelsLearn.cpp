#include "kvnLevelsLearn.h"

#include <cmath>

float kvnLevelsLearn::trimFor(float peakDb)
{
    const float level = -peakDb;
    return level > kLimitDb ? kLimitDb : (level < -kLimitDb ? -kLimitDb : level);
}

bool kvnLevelsLearn::isPeak(float peakDb)
{
    // The module answers the lowest float for "nothing yet".
    return std::isfinite(peakDb) && peakDb > -1e30f;
}

kvnLevelsLearn::Step kvnLevelsLearn::tick(float peakDb)
{
    Step s;
    if (countdown < 0)
        return s;
    if (countdown == 0) {
        countdown = -1;
        return s;
    }
    --countdown;
    if (countdown == 0) {
        s.releaseButton = true;
        return s;
    }
    // Silence so far leaves the trim alone rather than driving it to +32 dB.
    if (isPeak(peakDb)) {
        s.adjust = true;
        s.trim = trimFor(peakDb);
    }
    return s;
}
