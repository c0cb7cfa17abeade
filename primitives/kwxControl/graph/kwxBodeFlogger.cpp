/*
 * Measures a frequency response by sending a sine sweep through the code under test and comparing
 * spectra. Each probe cycles through a pause and a block of N samples; a full block is copied from
 * recording to completed, and the end of the reference's block also sets the next sweep's level.
 * calculateBode and displayPlot read only completed blocks. The reference probe (line -1) has to
 * be the first one called, since the level adaptation and displayPlot take index 0 as the
 * reference.
 */
#include "kwxBodeFlogger.h"

#include "FFTReal.h"
#include "ulxLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

kwxFlogger::~kwxFlogger() = default;

// A power of two has a single bit set, so n & (n - 1) clears it to 0: 8 & 7 is 0, but 12 & 11 is
// 8. The lower bound keeps out 0, 1 and negative numbers.
bool kwxBodeIsPowerOfTwo(int n)
{
    return n >= 2 && (n & (n - 1)) == 0;
}

wxString kwxBodeProbeLabel(int line, const wxString& name)
{
    wxString label = line < 0 ? wxString("Reference") : wxString::Format("Probe at line: %d", line);
    if (!name.empty())
        label += " (" + name + ")";
    return label;
}

template <typename T, int Q>
kwxBodeFlogger<T, Q>::~kwxBodeFlogger()
{
    for (FLOGGER_PROBE<T>* p : probes)
        delete p;
    probes.clear();
    overlayFiles.clear();
    N = 0;
}

// Leaves existing probes alone; the next probe_line call for each one notices a changed N and
// resets its buffers. The factor multiplies the increment once per sample, so n steps raise it
// 22050 times: for n = 4 the factor is about 12.19. For n <= 0 it is 1, which avoids the division
// by zero.
template <typename T, int Q>
void kwxBodeFlogger<T, Q>::setupSweep(int n, double amplitude)
{
    N = n;
    sweepPhase = 0.0;
    sweepIncrement = kStartIncrement;
    incrementFactor = n > 0 ? std::pow(kTopFrequencyRatio, 1.0 / static_cast<double>(n)) : 1.0;
    sweepAmplitude = amplitude;
}

template <typename T, int Q>
void kwxBodeFlogger<T, Q>::probe_line(T& sample, bool enable, int line, const char* name)
{
    if (!enable || N <= 0)
        return;
    FLOGGER_PROBE<T>* probe = nullptr;
    for (FLOGGER_PROBE<T>* p : probes) {
        if (p->line == line) {
            probe = p;
            break;
        }
    }
    if (probe == nullptr) {
        probe = new FLOGGER_PROBE<T>();
        probe->line = line;
        if (name != nullptr)
            probe->name = wxString::FromUTF8(name);
        probe->recording.reset(N);
        probe->completed.reset(N);
        probes.push_back(probe);
    } else if (probe->recording.size != N) {
        // The block length changed since this probe was made: start it anew.
        probe->recording.reset(N);
        probe->completed.reset(N);
        probe->position = -kPause;
    }
    // The pause feeds silence, so that the response to the previous sweep can die away before the
    // next block. The sweep state advances only here, once per recorded reference sample.
    if (line == -1) {
        if (probe->position < 0) {
            sample = T(0);
        } else {
            sample = static_cast<T>(sweepAmplitude * std::sin(sweepPhase));
            sweepPhase += sweepIncrement;
            sweepIncrement *= incrementFactor;
        }
    }
    if (probe->position >= 0)
        probe->recording.data[probe->position] = sample;
    // Counts up from -8192, so the first 8192 calls record nothing and the next one stores element
    // 0.
    ++probe->position;
    if (probe->position >= N) {
        std::memcpy(probe->completed.data, probe->recording.data, sizeof(T) * static_cast<std::size_t>(N));
        probe->position = -kPause;
        ++probe->blockCount;
        if (line == -1)
            adaptLevelAndRestart();
    }
}

// Sets the next sweep's level from the largest excursion (peak above the mean) among the probes
// after index 0. It reads recording because probes called after the reference have not yet
// finished this block.
template <typename T, int Q>
void kwxBodeFlogger<T, Q>::adaptLevelAndRestart()
{
    double h = 0.0;
    for (std::size_t i = 1; i < probes.size(); ++i) {
        const FLOGGER_PROBE<T>* p = probes[i];
        const int n = std::min<int>(N, p->recording.size);
        if (n <= 0)
            continue;
        double sum = 0.0;
        double peak = 0.0;
        for (int k = 0; k < n; ++k) {
            const double v = static_cast<double>(p->recording.data[k]);
            sum += v;
            peak = std::max(peak, v);
        }
        const double excursion = peak - sum / static_cast<double>(n);
        // A probe that blew up (not finite) says nothing about the level.
        if (std::isfinite(excursion))
            h = std::max(h, excursion);
    }
    // A lower target applies at once, a higher one only halfway. With amplitude 0.001, h = 20
    // gives target 0.0005, taken directly; h = 0.05 gives target 0.2, so the amplitude becomes
    // 0.1005.
    const double target = h != 0.0 ? 0.01 / h : 1.0;
    if (sweepAmplitude > target)
        sweepAmplitude = target;
    else
        sweepAmplitude = (target + sweepAmplitude) * 0.5;
    sweepPhase = 0.0;
    sweepIncrement = kStartIncrement;
    incrementFactor = std::pow(kTopFrequencyRatio, 1.0 / static_cast<double>(N));
}

namespace {

// atan of the quotient gives angles within a quarter turn either way, so opposite vectors give the
// same result. That is why calculateBode unwraps in steps of pi, not 2 pi.
double spectrumPhase(double a, double b)
{
    if (a != 0.0)
        return std::atan(b / a);
    return b >= 0.0 ? 1.570796251296997 : -1.570796251296997;
}

} // namespace

template <typename T, int Q>
std::pair<std::unique_ptr<T[]>, std::unique_ptr<T[]>> kwxBodeFlogger<T, Q>::calculateBode(int probe, int reference)
{
    const int count = static_cast<int>(probes.size());
    if (probe < 0 || probe >= count || reference < 0 || reference >= count)
        return {};
    if (!kwxBodeIsPowerOfTwo(N)) {
        KWX_LOG(ULX_LOG_ERROR, "Bode logger: block length %d is not a power of two; no response computed", N);
        return {};
    }
    const FLOGGER_PROBE<T>* p = probes[probe];
    const FLOGGER_PROBE<T>* r = probes[reference];
    if (p->completed.size < N || r->completed.size < N) {
        KWX_LOG(ULX_LOG_ERROR, "Bode logger: a probe holds fewer than %d samples; no response computed", N);
        return {};
    }
    const int half = N / 2;
    std::vector<double> x(static_cast<std::size_t>(N)), fp(static_cast<std::size_t>(N)), fr(static_cast<std::size_t>(N));
    FFTReal<double> fft(N);
    for (int k = 0; k < N; ++k)
        x[k] = static_cast<double>(p->completed.data[k]);
    fft.do_fft(fp.data(), x.data());
    for (int k = 0; k < N; ++k)
        x[k] = static_cast<double>(r->completed.data[k]);
    fft.do_fft(fr.data(), x.data());

    std::unique_ptr<T[]> magnitude(new T[static_cast<std::size_t>(half)]);
    std::unique_ptr<T[]> phase(new T[static_cast<std::size_t>(half)]);
    double previous = 0.0;
    // FFTReal puts the real parts in elements 0 to N/2 and the negated imaginary parts after them.
    // For N = 8, bin 1 uses elements 1 and 5, while element 4 is the real Nyquist value; bin 0
    // therefore takes 0 as its imaginary part.
    for (int k = 0; k < half; ++k) {
        const double pa = fp[k];
        const double pb = k == 0 ? 0.0 : -fp[half + k];
        const double ra = fr[k];
        const double rb = k == 0 ? 0.0 : -fr[half + k];
        double rm = std::sqrt(ra * ra + rb * rb) * 10000.0;
        // Keeps the division below defined where the reference has no energy.
        if (rm == 0.0)
            rm = static_cast<double>(0.0001f);
        const float ratio = static_cast<float>(std::sqrt(pa * pa + pb * pb) * 10000.0 / rm);
        // A ratio of 10 gives about 19.93. A ratio of zero or NaN has no usable logarithm and
        // becomes -FLT_MAX.
        magnitude[k] = ratio > 0.0f ? static_cast<T>(static_cast<float>(std::log(static_cast<double>(ratio)) * 4.328 * 2.0))
                                    : static_cast<T>(-FLT_MAX);
        double d = spectrumPhase(pa, pb) - spectrumPhase(ra, rb);
        if (!std::isfinite(d))
            d = 0.0;
        // Keeps the curve continuous: a jump of more than about 0.95 pi from the previous bin is
        // shifted by pi. With previous = 1.5 and d = -1.5 the difference is -3.0, so d becomes
        // about 1.64.
        while (d - previous > 2.984512877464294)
            d -= 3.141592502593994;
        while (d - previous < -2.984512877464294)
            d += 3.141592502593994;
        phase[k] = static_cast<T>(d);
        previous = d;
    }
    return {std::move(magnitude), std::move(phase)};
}

template <typename T, int Q>
void kwxBodeFlogger<T, Q>::displayPlot(kwxBodeDisplay* display, float sampleRate, const wxString& title)
{
    if (display == nullptr)
        return;
    if (!title.empty()) {
        for (int i = 1; i < static_cast<int>(probes.size()); ++i) {
            auto [magnitude, phase] = calculateBode(i, 0);
            if (!magnitude || !phase)
                continue;
            const int half = N / 2;
            // With N = 2 there is only bin 0, and no neighbour to copy from.
            if (half > 1) {
                magnitude[0] = magnitude[1]; // hides the DC bin
                phase[0] = phase[1];
            }
            std::vector<double> m(magnitude.get(), magnitude.get() + half), ph(phase.get(), phase.get() + half);
            display->showBodeWindow(m.data(), ph.data(), half, 0.5f * sampleRate, title);
        }
        return;
    }
    // Owns the samples that blocks points to, so it has to live until showComparison returns.
    std::vector<std::vector<double>> copies;
    std::vector<kwxBodeProbeBlock> blocks;
    copies.reserve(probes.size());
    for (const FLOGGER_PROBE<T>* p : probes) {
        const int n = std::min<int>(N, p->completed.size);
        copies.emplace_back(p->completed.data, p->completed.data + std::max(n, 0));
        blocks.push_back({copies.back().data(), n, kwxBodeProbeLabel(p->line, p->name)});
    }
    display->showComparison(blocks, overlayFiles, sampleRate);
}

// The member definitions are in this source file, so another T or Q needs its own instantiation
// here to link.
template class kwxBodeFlogger<double, 1>;
