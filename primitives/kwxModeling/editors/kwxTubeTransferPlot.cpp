/*
 * Turns a tube record into everything a transfer plot shows: the curve, its ranges, the bias
 * marker and the text lines. A temporary tube stage is set up from the record at the given sample
 * rate, and the curve and operating point are read from it. The caller's record is not changed.
 */
#include "kwxTubeTransferPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "TweakModuleTubeV2Core.h"
#include "kwxcTube3.h"

namespace {
std::string format(const char* f, double a, double b)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, f, a, b);
    return buffer;
}
} // namespace

std::string kwxTransferGainLine(double gain)
{
    // A gain of zero or below has no logarithm, so the lowest finite float takes the place of
    // minus infinity.
    const double db = gain > 0.0 ? 8.656 * std::log(gain) : static_cast<double>(-std::numeric_limits<float>::max());
    return format("Voltage gain: %.2f (%.2f dB)", gain, db);
}

kwxTransferPlot kwxTubeTransferPlot(const TUBE_SET& record, float sampleRate, bool logging)
{
    kwxTransferPlot plot;
    // setup takes a pointer to a modifiable record, hence the copy. Declared before the stage, it
    // also outlives it.
    TUBE_SET set = record;
    auto stage = std::make_unique<kwxcTube3<float, 0>>();
    stage->setup(sampleRate, &set);

    plot.xMin = stage->transferInputMin();
    plot.xMax = stage->transferInputMax();
    const float* table = stage->transferTable();
    plot.curve.assign(kwxTransferPlot::kPoints, 0.0f);
    if (table != nullptr)
        std::copy(table, table + kwxTransferPlot::kPoints, plot.curve.begin());
    const auto [lo, hi] = std::minmax_element(plot.curve.begin(), plot.curve.end());
    const double span = static_cast<double>(*hi) - static_cast<double>(*lo);
    // A tenth of the span is added at both ends: a curve from -2 to 8 is plotted from -3 to 9.
    // Without a table the curve is all zeros and both limits are 0.
    plot.yMin = *lo - 0.1 * span;
    plot.yMax = *hi + 0.1 * span;

    const bool triode = TweakModuleTubeV2Core::isTriodeType(int(record.tubeType));
    plot.yUnit = triode ? "V (rel)" : (logging ? "A" : " ");

    const float biasAdjust = kwxSanitizeFloat(record.biasAdjust.getRaw());
    plot.biasX = static_cast<double>(biasAdjust + stage->biasVoltage());
    // The height is taken from the stage at biasX, which puts the marker at the transfer value for
    // that input.
    plot.biasY = stage->transferAt(static_cast<float>(plot.biasX));
    const double idle = stage->idleCurrentAmps();

    kwxTransferLine bias;
    bias.text = format("Bias: %.2f Volt, Idle current: %.3f mA", plot.biasX, idle * 1000.0);
    bias.marker = true;
    bias.x = plot.biasX;
    bias.y = plot.biasY;
    const double mu = kwxSanitizeFloat(record.mu.getRaw());
    char muText[64];
    std::snprintf(muText, sizeof muText, "Tube has MU: %.2f", mu);

    // Configuration 0 lists bias, gain, MU and plate voltage; the others list MU, preceded by the
    // bias only when logging.
    if (int(record.configuration) == 0) {
        const double vpp = kwxSanitizeFloat(record.vpp.getRaw());
        const double load = kwxSanitizeFloat(record.plateLoad.getRaw());
        plot.lines.push_back(bias);
        plot.lines.push_back({kwxTransferGainLine(stage->voltageGain())});
        plot.lines.push_back({muText});
        // The load is scaled by 1000 and the idle current is in amperes: 300 V, a load of 100 and
        // 0.001 A give a plate voltage of 200 V.
        plot.lines.push_back(
            {format("VPP: %.2f Volt, Plate voltage: %.2f Volt", vpp, vpp - load * 1000.0 * idle)});
    } else {
        if (logging)
            plot.lines.push_back(bias);
        plot.lines.push_back({muText});
    }
    return plot;
}
