/*
 * Turns a recording into level figures and formats them as one line. kvnAnalyseTone makes one pass
 * for peak, RMS and the two flags, then correlates the windowed samples with a cosine and a sine
 * at each harmonic. RMS and harmonics both go through kvnLevelDb, so they share one scale and one
 * floor of -999.
 */
#include "kvnToneAnalysis.h"

#include <cmath>
#include <cstdio>

double kvnLevelDb(double rms)
{
    // Written as a negated test so that NaN, which fails every comparison, also reads -999.
    if (!(rms > 0.0))
        return -999.0;
    return 20.0 * std::log10(rms);
}

kvnToneReport kvnAnalyseTone(const std::vector<float>& samples, double sampleRate, double frequency, int harmonics)
{
    kvnToneReport r;
    const size_t n = samples.size();
    double sum = 0.0;
    for (float s : samples) {
        // Left out of sum and peak but still counted in n; the cleared flag later sets each
        // harmonic to -999.
        if (!std::isfinite(s)) {
            r.finite = false;
            continue;
        }
        if (s != 0.0f)
            r.allZero = false;
        sum += static_cast<double>(s) * s;
        r.peak = std::fmax(r.peak, std::fabs(static_cast<double>(s)));
    }
    r.rmsDb = n > 0 ? kvnLevelDb(std::sqrt(sum / static_cast<double>(n))) : -999.0;

    const double pi = 3.14159265358979323846;
    double windowSum = 0.0;
    std::vector<double> window(n);
    for (size_t i = 0; i < n; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(n));
        windowSum += window[i];
    }
    for (int k = 1; k <= harmonics; ++k) {
        const double f = frequency * k;
        if (f >= sampleRate / 2.0 || n == 0 || !r.finite) {
            r.harmonicsDb.push_back(-999.0);
            continue;
        }
        const double w = 2.0 * pi * f / sampleRate;
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double phase = w * static_cast<double>(i);
            const double x = window[i] * samples[i];
            re += x * std::cos(phase);
            im -= x * std::sin(phase);
        }
        // Dividing by windowSum undoes the window's gain, and the 2 restores the half of a real
        // sine that lies at the negative frequency. Amplitude 1 gives 1/sqrt(2), or -3.01 dB.
        const double amplitude = 2.0 * std::sqrt(re * re + im * im) / windowSum;
        r.harmonicsDb.push_back(kvnLevelDb(amplitude / std::sqrt(2.0)));
    }
    return r;
}

std::string kvnFormatToneReport(const std::string& port, size_t frames, const kvnToneReport& report)
{
    char text[256];
    std::snprintf(text, sizeof text, "port=%s frames=%zu rms_db=%.3f peak=%.6f finite=%d allzero=%d", port.c_str(),
                  frames, report.rmsDb, report.peak, report.finite ? 1 : 0, report.allZero ? 1 : 0);
    std::string line = text;
    for (size_t k = 0; k < report.harmonicsDb.size(); ++k) {
        std::snprintf(text, sizeof text, " h%zu_db=%.2f", k + 1, report.harmonicsDb[k]);
        line += text;
    }
    return line;
}
