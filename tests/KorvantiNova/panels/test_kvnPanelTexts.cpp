// Texts of the splitter and equaliser panels.
#include "kvnPanelTexts.h"

#include <gtest/gtest.h>
#include <limits>

// Compares the finished label texts of the panels' text functions, which need no window.
TEST(PanelTexts, BlendLabelTruncatesAndAddsTo100)
{
    // 30.9 is cut to 30, not rounded; values outside 0 to 100 are held at the ends, and NaN reads
    // as 0.
    const std::pair<float, const char*> cases[] = {{30, "70/30"},  {30.9f, "70/30"}, {100, "0/100"}, {50, "50/50"},
                                                   {0, "100/0"},   {0.99f, "100/0"}, {-5, "100/0"},  {250, "0/100"},
                                                   {std::numeric_limits<float>::quiet_NaN(), "100/0"}};
    for (auto [v, text] : cases)
        EXPECT_EQ(kvnBlendLabel(v), text) << v;
}

TEST(PanelTexts, BandTipShowsGainAndFrequency)
{
    EXPECT_EQ(kvnBandTip(4.5f, 500.0f), "4.5 dB (500 Hz)");
    EXPECT_EQ(kvnBandTip(0.0f, 16000.0f), "0.0 dB (16000 Hz)");
    EXPECT_EQ(kvnBandTip(-12.04f, 125.4f), "-12.0 dB (125 Hz)");
}

TEST(PanelTexts, ChainLabels)
{
    EXPECT_EQ(kvnChainLabel(false), "Signal chain A");
    EXPECT_EQ(kvnChainLabel(true), "Signal chain B");
}
