// The arithmetic of the floating hosting window, checked exactly.
#include "kwxHostingGeometry.h"

#include <gtest/gtest.h>

TEST(HostingGeometry, GroupAttributesWithAndWithoutEmulatedMovements)
{
    EXPECT_EQ(kwxGroupAttributes(false), 31u);
    EXPECT_EQ(kwxGroupAttributes(true), 29u);
    EXPECT_EQ(kwxGroupAttributes(false) & ~kwxGroupAttributes(true), unsigned(kwxGroupMoveTogether));
}

TEST(HostingGeometry, FollowTargetCentresOrUsesTheContentView)
{
    struct Case
    {
        kwxHostRect host;
        int width, height;
        bool reference;
        double x, y;
        kwxHostPoint expected;
    };
    const Case cases[] = {
        // (100 + 600) / 2 - 224 = 126, (200 + 1000) / 2 - 380 = 220
        {{100, 200, 600, 1000}, 760, 448, false, 0.0, 0.0, {126, 220}},
        // odd sizes: every half rounds toward zero
        {{0, 0, 101, 201}, 51, 31, false, 0.0, 0.0, {50 - 15, 100 - 25}},
        // a frame larger than the host goes above and left of it
        {{10, 10, 20, 20}, 101, 41, false, 0.0, 0.0, {15 - 20, 15 - 50}},
        // with a content view, the host's origin moved by the offset, truncated
        {{100, 200, 600, 1000}, 760, 448, true, 12.9, 30.7, {130, 212}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kwxFollowTarget(c.host, c.width, c.height, c.reference, c.x, c.y), c.expected)
            << c.host.top << "," << c.host.left;
    }
}

TEST(HostingGeometry, InitialPositionTakesTheGuiSizeAndTheOffsets)
{
    struct Case
    {
        kwxHostRect host;
        int width, height;
        bool reference;
        double viewX, viewY, offsetX, offsetY;
        kwxHostPoint expected;
    };
    const Case cases[] = {
        // no content view: the host's origin, moved by the offsets (truncated)
        {{100, 200, 600, 1000}, 760, 448, false, 0, 0, 0.0, 0.0, {100, 200}},
        {{100, 200, 600, 1000}, 760, 448, false, 0, 0, 3.9, 9.0, {109, 203}},
        // with one: the host resized to the GUI, shifted by the view, centred:
        // l' = 200 + 5 = 205, r' = 960 + 5 = 965, (205 + 965) / 2 - 380 = 205
        {{100, 200, 600, 1000}, 760, 448, true, 5.0, 22.0, 0.0, 0.0, {122, 205}},
        // no GUI size given: the host keeps its own rectangle
        {{0, 0, 300, 400}, -1, -1, true, 0.0, 0.0, 0.0, 0.0, {0, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kwxInitialPosition(c.host, c.width, c.height, c.reference, c.viewX, c.viewY, c.offsetX,
                                     c.offsetY),
                  c.expected);
    }
}
