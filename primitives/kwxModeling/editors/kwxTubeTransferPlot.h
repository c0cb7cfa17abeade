#pragma once
// The data of the tube editor's "Transfer..." plot, without the graph window:
// a private stage is set up from the record as it stands (edits not applied
// yet included; the running stage is not touched) and its tabulated curve,
// operating point, axes and text lines are read back.
#include <string>
#include <vector>

#include "kwxTubeSet.h"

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
