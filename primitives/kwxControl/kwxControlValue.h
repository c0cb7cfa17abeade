#pragma once
// The arithmetic of the skinned controls that needs no window: the taper that
// maps a linear coefficient to a position along a knob's travel, the pointer
// angle, skin number parsing in the C locale, printf formats from the skin,
// and the line split of multi-line text.
#include <string>
#include <vector>

// Pointer angle at the start of travel (lower left) and the travel, radians.
constexpr float KWX_ANGLE_START = 3.926875f;
constexpr float KWX_ANGLE_TRAVEL = 4.7122498f;

// Position along the travel of a linear coefficient: c itself for a taper
// a <= 0 (and for a taper that is not a number), else ln(1 + c (e^a - 1)) / a.
float kwxTaperPosition(float c, float a);
// The inverse: p for a <= 0 (not limited), else (e^(a p) - 1) / (e^a - 1)
// limited to 0..1.
float kwxTaperCoeff(float p, float a);

// The leading number of a skin text as atof reads it, but always in the C
// locale: leading white space skipped, an optional sign, digits, point,
// exponent. Text without a number gives 0.
float kwxParseSkinFloat(const std::string& text);
// Up to n numbers separated by white space; missing ones are 0. Answers how
// many were read.
int kwxParseSkinFloats(const std::string& text, float* out, int n);

// What a skin's printf format may hold: one floating conversion (%f, %e, %g,
// %a with flags, width and precision), followed by at most one %s when
// withUnit (a format may spell its unit out); "%%" anywhere. Anything else is
// shown literally.
bool kwxIsValidValueFormat(const std::string& format, bool withUnit);
// Formats the value (and the unit) with a valid format; an invalid one is
// answered unchanged, with "%%" kept as it stands.
std::string kwxFormatValue(const std::string& format, double value, const std::string& unit, bool withUnit);

// The pieces of a text between line feeds; a text without one is one piece,
// a trailing line feed gives an empty last piece.
std::vector<std::string> kwxSplitLines(const std::string& text);
