#pragma once
// Whether repeated openings of an editor hold on to memory. One reading of the
// resident size jitters by some hundred kilobytes, and a heap arena or toolkit
// cache that fills once steps it up by up to a megabyte at any opening: a
// reading before and one after cannot tell either from a leak. A leak grows
// memory in every stretch of openings, a one-off step in one only: the
// readings after the warm-up are cut into three stretches, and the growth is
// the smaller of the two rises between their medians.
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

inline long kwxResidentKb()
{
    // Freed heap pages go back first: what stays is what is held.
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0L;
}

class kwxResidentTrend
{
public:
    // Openings 0 .. warmUp - 1 fill the caches (fonts, skin pictures).
    explicit kwxResidentTrend(int warmUp = 10) : m_warmUp(warmUp) {}

    // After opening I (from 0) has closed.
    void note(int i)
    {
        if (i >= m_warmUp)
            m_readings.push_back(kwxResidentKb());
    }

    // What every stretch of a third of the openings after the warm-up adds.
    long growthKb() const
    {
        // Too few openings to tell: never a pass.
        const std::size_t third = m_readings.size() / 3;
        if (third == 0)
            return LONG_MAX;
        long median[3];
        for (std::size_t s = 0; s < 3; ++s) {
            std::vector<long> part(m_readings.begin() + static_cast<long>(s * third),
                                   m_readings.begin() + static_cast<long>((s + 1) * third));
            std::nth_element(part.begin(), part.begin() + static_cast<long>(third / 2), part.end());
            median[s] = part[third / 2];
        }
        return std::min(median[1] - median[0], median[2] - median[1]);
    }

private:
    int m_warmUp;
    std::vector<long> m_readings;
};
