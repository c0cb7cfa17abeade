#pragma once
// What a measurement hands to its graph, in the graph's own terms: an x axis
// from 0, two value axes (0 left, 1 right), curves spread evenly over the x
// range and texts listed at the top right. A dialog copies this onto its
// kwxGraph and adds nothing of its own.
#include <wx/string.h>

#include <vector>

struct kwxMeasureColour
{
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    bool operator==(const kwxMeasureColour&) const = default;
};

struct kwxMeasureValueAxis
{
    float yMin = 0.0f;
    float yMax = 1.0f;
    wxString yUnit;
    bool hasColour = false; // false: the graph keeps its own axis colour
    kwxMeasureColour colour;
};

struct kwxMeasureCurve
{
    std::vector<float> points;
    kwxMeasureColour colour;
    int axis = 0; // value axis
};

struct kwxMeasureAnnotation
{
    float x = 0.0f;
    float y = 0.0f;
    wxString text;
    int axis = -1; // value axis the text points at; -1 lists it only
};

struct kwxMeasurePlot
{
    wxString xUnit;
    float xMax = 1.0f;          // of both value axes; x starts at 0
    float xAlinearity = -1.0f;  // of both value axes; below 0 linear
    kwxMeasureValueAxis axes[2];
    std::vector<kwxMeasureCurve> curves;           // index = curve slot
    std::vector<kwxMeasureAnnotation> annotations; // after clearing the old ones
};
