/*
 * Probes the floating-point unit at start-up and logs what it finds. Two loops shrink a float and
 * a double until they leave the normal range, then a timed loop splits table values into integer
 * and fraction and adds up the error of putting them together again. That sum lives at file scope
 * and grows from call to call, so the verdict covers all calls so far.
 */
#include "kwxLiveSettings.h"

#include "kwxMessage.h"
#include "ulxLog.h"

#include <wx/defs.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Carried over between calls, as the check's own record of the unit.
float s_accumulatedError = 0.0f;
float s_lastFraction = 0.0f;
int s_lastInteger = 0;
} // namespace

kwxLiveSystemsCheckResult kwxLiveSystemsCheck()
{
    kwxLiveSystemsCheckResult r;
    const float f32 = 36753.0f;
    const double f64 = 36753.0;
    KWX_LOG(ULX_LOG_STATUS, "Test of 32 bit finite. Value: %f wxFinite: %d", static_cast<double>(f32),
            std::isfinite(f32) ? 1 : 0);
    KWX_LOG(ULX_LOG_STATUS, "Test of 64 bit finite. Value: %f wxFinite: %d", f64, std::isfinite(f64) ? 1 : 0);
    KWX_LOG(ULX_LOG_STATUS, "Denormals dealt with in software.");

    volatile float v32 = 1.0f; // volatile: each pass is one single-precision multiply
    // With gradual underflow 0.09 to the 36th power, about 2.2e-38, is still normal and the 37th
    // is not, so denormal32Pass becomes 36.
    for (int pass = 0; pass < 100; ++pass) {
        v32 = v32 * 0.09f;
        const float v = v32;
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        KWX_LOG(ULX_LOG_STATUS, "32 bit Denormal test, float: %.020g, uint word: 0x%08x.", static_cast<double>(v),
                bits);
        if (v == 0.0f && r.zero32Pass < 0) {
            r.zero32Pass = pass;
            KWX_LOG(ULX_LOG_STATUS, "Reached zero after %d iterations.", pass);
        }
        // An exponent field of zero marks denormals and zero alike. A unit that flushes to zero
        // therefore sets both pass numbers to the same value; with gradual underflow the loop ends
        // here first and zero32Pass stays -1.
        if (((bits >> 23) & 0xFFu) == 0) {
            r.denormal32Pass = pass;
            KWX_LOG(ULX_LOG_STATUS, "Reached 32 bit denormal after %d iteration.", pass);
            break;
        }
    }

    volatile double v64 = 1.0;
    const double factor = static_cast<double>(0.09f);
    // The double's smaller minimum, about 2.2e-308, is passed at the 295th multiply, so pass 294;
    // 500 passes leave ample room.
    for (int pass = 0; pass < 500; ++pass) {
        v64 = v64 * factor;
        const double v = v64;
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        KWX_LOG(ULX_LOG_STATUS, "64 bit Denormal test, double: %.020g, uint word: 0x%08x 0x%08x.", v,
                static_cast<unsigned>(bits & 0xFFFFFFFFu), static_cast<unsigned>(bits >> 32));
        if (v == 0.0 && r.zero64Pass < 0) {
            r.zero64Pass = pass;
            KWX_LOG(ULX_LOG_STATUS, "Reached zero after %d iterations.", pass);
        }
        if (((bits >> 52) & 0x7FFu) == 0) {
            r.denormal64Pass = pass;
            KWX_LOG(ULX_LOG_STATUS, "Reached 64 bit denormal after %d iteration.", pass);
            break;
        }
    }

    std::vector<float> table(1024);
    for (size_t i = 0; i < table.size(); ++i) {
        // Values run from 0 to about 56.9, with every second one negated so that both branches of
        // the rounding below are used.
        const float x = static_cast<float>(std::rand() % 1000) * 0.057f;
        table[i] = (i % 2 == 1) ? -x : x;
    }
    // Started after the logging and the table fill, so milliseconds covers only the 10240 x 1024
    // roundings.
    const auto start = std::chrono::steady_clock::now();
    double error = s_accumulatedError;
    float f = 0.0f;
    int n = 0;
    for (int pass = 0; pass < 10240; ++pass) {
        for (float x : table) {
            n = static_cast<int>(x);
            // The cast truncates towards zero, so negative values need one less: -2.85 gives -2,
            // then -3, and a fraction of 0.15.
            if (x < 0.0f)
                n -= 1;
            f = x - static_cast<float>(n);
            error += std::fabs(static_cast<double>(static_cast<float>(n) + f) - static_cast<double>(x));
        }
    }
    s_accumulatedError = static_cast<float>(error);
    s_lastFraction = f;
    s_lastInteger = n;
    r.milliseconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    r.accumulatedError = s_accumulatedError;
    // The time is already taken, so waiting for an answer to the message does not count in it.
    if (s_accumulatedError > 100.0f) {
        r.algorithmError = true;
        kwxMessage(wxOK, "Algorithm error!");
    }
    return r;
}
