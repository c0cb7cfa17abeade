#pragma once
// The arithmetic of the floating hosting window, kept apart from the window
// system so it can be checked exactly without a display. Rectangles are in root
// (screen) coordinates, edges as (top, left, bottom, right), like the host's
// content rectangle the window lines up with.

struct kwxHostRect
{
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const kwxHostRect&) const = default;
};

struct kwxHostPoint
{
    int top = 0;
    int left = 0;
    bool operator==(const kwxHostPoint&) const = default;
};

// Group behaviour bits: select as layer, move together, layer together,
// shared activation, hide on collapse.
enum : unsigned
{
    kwxGroupSelectAsLayer = 1u << 0,
    kwxGroupMoveTogether = 1u << 1,
    kwxGroupLayerTogether = 1u << 2,
    kwxGroupSharedActivation = 1u << 3,
    kwxGroupHideOnCollapse = 1u << 4,
};

// 31 when the window system moves the group together, 29 when the frame
// follows the host by moving itself.
unsigned kwxGroupAttributes(bool emulateMovements);

// Where the frame goes when it follows the host: with a content view offset,
// the host's content origin shifted by it; otherwise the frame centred on the
// host, each half rounded toward zero.
kwxHostPoint kwxFollowTarget(const kwxHostRect& host, int frameWidth, int frameHeight,
                             bool contentViewReference, double offsetX, double offsetY);

// The frame's first position: the host's content rectangle resized to the GUI
// size (when one is given), lined up with the content view when there is one,
// then moved by the caller's offsets.
kwxHostPoint kwxInitialPosition(const kwxHostRect& host, int guiWidth, int guiHeight,
                                bool contentViewReference, double viewX, double viewY,
                                double offsetX, double offsetY);
