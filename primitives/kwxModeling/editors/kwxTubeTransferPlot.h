#pragma once
// The data of the tube editor's "Transfer..." plot, without the graph window:
// a private stage is set up from the record as it stands (edits not applied
// yet included; the running stage is not touched) and its tabulated curve,
// operating point, axes and text lines are read back.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kwxTubeSet.h"
#include "kwxcTube3.h"

struct kwxTransferLine
{
    std::string text;
    bool marker = false; // bound to the curve at (x, y)
    double x = 0.0;
    double y = 0.0;
};

struct kwxTransferPlot
{
    static constexpr int kPoints = 4096;
    std::string caption = "Tube transfer function";
    std::vector<float> curve; // kPoints values for inputs xMin + k (xMax - xMin) / kPoints
    double xMin = 0.0, xMax = 0.0;
    double yMin = 0.0, yMax = 0.0; // the curve's range widened by a tenth on both sides
    std::string xUnit = "V";
    std::string yUnit;
    double biasX = 0.0, biasY = 0.0; // operating point
    std::vector<kwxTransferLine> lines;
};

// logging: whether the toolkit's logging is enabled (it decides the pentode's
// unit and bias line). The record is only read.
kwxTransferPlot kwxTubeTransferPlot(const TUBE_SET& record, float sampleRate, bool logging = true);
// "Voltage gain: %.2f (%.2f dB)"; the most negative float for the dB when gain <= 0.
std::string kwxTransferGainLine(double gain);

// The "Bode..." measurement: 20 blocks of blockLength samples through a private
// double-precision stage set up at 44100 Hz from the record. For each sample
// the flogger writes its test sample into x (probe line -1), the stage runs it
// (a pentode stage with the inverted input as its second input, a plate
// follower alone, a denormal input as 0) and the output goes to probe line
// 959. Flogger: anything with probe_line(double&, bool, int, char*).
// Returns the number of samples pushed.
struct kwxTubeBodeRun
{
    static constexpr float kSampleRate = 44100.0f;
    static constexpr int kBlocks = 20;
    static constexpr int kProbeLine = 959;
    static constexpr const char* kTitle = "Bode (frequency response)";
};


template <class Flogger>
long kwxTubeBodeMeasure(const TUBE_SET& record, Flogger& flogger, int blockLength)
{
    TUBE_SET set = record;
    auto stage = std::make_unique<kwxcTube3<double, 1>>();
    stage->setup(kwxTubeBodeRun::kSampleRate, &set);
    const bool pentode = int(record.configuration) != 0;
    char empty[] = "";
    long pushed = 0;
    for (long i = 0; i < static_cast<long>(kwxTubeBodeRun::kBlocks) * blockLength; ++i) {
        double x = 0.0;
        flogger.probe_line(x, true, -1, empty);
        double y = 0.0;
        if (pentode) {
            y = stage->process_pentode_os(x, -x, 1.0, 0);
        } else {
            if (std::fpclassify(x) == FP_SUBNORMAL)
                x = 0.0;
            y = stage->process_plate_follower_sag_new2_os(x, 1.0, 0);
        }
        flogger.probe_line(y, true, kwxTubeBodeRun::kProbeLine, empty);
        ++pushed;
    }
    return pushed;
}
