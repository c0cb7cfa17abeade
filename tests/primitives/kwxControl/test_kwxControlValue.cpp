// The skinned controls' arithmetic that needs no window: taper, skin number
// parsing in the C locale, skin printf formats and the line split.
#include "kwxControlValue.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

// Each row is checked in both directions, coefficient to position and back, so the two functions
// must be inverses of each other. A taper of 0 or below leaves the value unchanged.
TEST(ControlTaper, PositionAndCoefficientFollowTheClosedForms)
{
    struct Case
    {
        float a, c, position;
    };
    const double e2 = std::exp(2.0), e3 = std::exp(3.0);
    const Case cases[] = {
        {-1.0f, 0.3f, 0.3f},
        {0.0f, 0.3f, 0.3f}, // a taper of 0 is linear, not 0 / 0
        {2.0f, 0.5f, static_cast<float>(std::log(1.0 + 0.5 * (e2 - 1.0)) / 2.0)},
        {3.0f, static_cast<float>((std::exp(1.5) - 1.0) / (e3 - 1.0)), 0.5f},
        {2.0f, 0.0f, 0.0f},
        {2.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(kwxTaperPosition(c.c, c.a), c.position, 1e-6f) << c.a << " " << c.c;
        EXPECT_NEAR(kwxTaperCoeff(c.position, c.a), c.c, 1e-6f) << c.a << " " << c.c;
    }
    // Worked out for taper 2: 1 + 0.5 * (7.389 - 1) is 4.195, its logarithm 1.434, and half of
    // that 0.7169. The way back for taper 3 is (4.482 - 1) / (20.086 - 1), or 0.182.
    EXPECT_NEAR(kwxTaperPosition(0.5f, 2.0f), 0.7169f, 1e-4f);
    EXPECT_NEAR(kwxTaperCoeff(0.5f, 3.0f), 0.182f, 1e-3f);
    // Linear coefficients are not limited; tapered ones are.
    EXPECT_EQ(kwxTaperCoeff(1.3f, -1.0f), 1.3f);
    EXPECT_EQ(kwxTaperCoeff(1.3f, 2.0f), 1.0f);
    EXPECT_EQ(kwxTaperCoeff(-0.2f, 2.0f), 0.0f);
    // A taper that is not a number counts as linear, so the coefficient comes back unchanged
    // instead of spreading NaN into the drawing.
    EXPECT_EQ(kwxTaperPosition(0.4f, std::numeric_limits<float>::quiet_NaN()), 0.4f);
    // The angle constants as written, not 5 pi / 4 and 3 pi / 2.
    EXPECT_EQ(KWX_ANGLE_START, 3.926875f);
    EXPECT_EQ(KWX_ANGLE_TRAVEL, 4.7122498f);
}

TEST(ControlSkinNumbers, ParseInTheCLocaleAndUnreadableTextIsZero)
{
    // A locale with a decimal comma must not change what the skin means.
    const char* was = std::setlocale(LC_NUMERIC, nullptr);
    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    const std::string saved = was != nullptr ? was : "C";
    // Where this locale is not installed the call changes nothing and the cases run under the old
    // one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case
    {
        const char* text;
        float value;
    };
    // Leading blanks are skipped and the longest number at the start is read; what follows is
    // ignored. So "-2.5e1x" gives -25 and "1,5" stops at the comma and gives 1. Infinity, NaN and
    // the overflowing 1e999 all become 0.
    const Case cases[] = {
        {"0.5", 0.5f},   {"  -2.5e1x", -25.0f}, {"+3", 3.0f},  {"1,5", 1.0f}, {"abc", 0.0f},
        {"", 0.0f},      {"inf", 0.0f},         {"nan", 0.0f}, {"1e999", 0.0f}, {"-", 0.0f},
        {".25", 0.25f},  {"4.", 4.0f},          {"\t7", 7.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxParseSkinFloat(c.text), c.value) << c.text;

    // The 9s make an entry that was never written visible.
    float v[3] = {9, 9, 9};
    EXPECT_EQ(kwxParseSkinFloats("0.1 -0.2 0.3", v, 3), 3);
    EXPECT_EQ(v[0], 0.1f);
    EXPECT_EQ(v[1], -0.2f);
    EXPECT_EQ(v[2], 0.3f);
    // The result is how many numbers were read, and the remaining entries are set to 0, so the
    // -0.2 and 0.3 of the call before do not survive.
    EXPECT_EQ(kwxParseSkinFloats("0.5", v, 3), 1);
    EXPECT_EQ(v[0], 0.5f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
    // Reading stops at the first piece that is no number: the 1 and 2 behind the x are not picked
    // up.
    EXPECT_EQ(kwxParseSkinFloats("x 1 2", v, 3), 0);
    EXPECT_EQ(v[0], 0.0f);
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ControlSkinFormats, OnlyOneNumberAndTheUnitAreFormatted)
{
    struct Case
    {
        const char* format;
        bool withUnit;
        bool valid;
    };
    // A valid format has exactly one e, f or g conversion; %% is plain text. One bare %s may
    // follow the number, and only when a unit is passed, though it may also be left out. A star, a
    // length letter, a four-digit width or a %s before the number is refused.
    const Case cases[] = {
        {"%.1f dB", false, true},   {"%.02f %s", true, true},  {"%-8.3e%s", true, true},
        {"%g%%", false, true},      {"%% %+.0f", false, true}, {"%d", false, false},
        {"%s", false, false},       {"%f %f", false, false},   {"%n", false, false},
        {"%.1f", true, true},       {"%s %f", true, false},    {"%1234f", false, false},
        {"100%", false, false},     {"%.2f %5s", true, false}, {"plain", false, false},
        {"%.1f %s", false, false},  {"%*f", false, false},     {"%lf", false, false},
        {"%.02f Hz", true, true},   {"%s", true, false},       {"%.02f %s %s", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxIsValidValueFormat(c.format, c.withUnit), c.valid) << c.format;

    EXPECT_EQ(kwxFormatValue("%.1f dB", 3.26, "", false), "3.3 dB");
    EXPECT_EQ(kwxFormatValue("%.02f %s", 1.5, "Hz", true), "1.50 Hz");
    // The unit written into the format: the unit argument is not used.
    EXPECT_EQ(kwxFormatValue("%.02f Hz", 440.0, "", true), "440.00 Hz");
    EXPECT_EQ(kwxFormatValue("%.02f Hz", 440.0, "dB", true), "440.00 Hz");
    EXPECT_EQ(kwxFormatValue("%g%%", 50.0, "", false), "50%");
    // Not allowed: shown as it stands, never handed to printf.
    EXPECT_EQ(kwxFormatValue("%d dB", 3.0, "", false), "%d dB");
    EXPECT_EQ(kwxFormatValue("%s%s%s", 3.0, "x", true), "%s%s%s");
}

// A text with n line feeds gives n + 1 lines, so a trailing line feed adds an empty last line and
// an empty text is still one line.
TEST(ControlText, LinesSplitAtLineFeeds)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\nb\n", {"a", "b", ""}},
        {"abc", {"abc"}},
        {"", {""}},
        {"\n", {"", ""}},
        {"one\ntwo", {"one", "two"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kwxSplitLines(c.text), c.lines) << c.text;
}
