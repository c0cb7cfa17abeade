/*
 * Plain arithmetic for the floating frame: its first position, the place it takes when following
 * the host, and its group bits. Positions come back as top then left, not x then y.
 */
#include "kwxHostingGeometry.h"

unsigned kwxGroupAttributes(bool emulateMovements)
{
    unsigned bits = kwxGroupSelectAsLayer | kwxGroupLayerTogether | kwxGroupSharedActivation
                    | kwxGroupHideOnCollapse;
    // Left out when emulating, since the frame then moves itself: 31 - 2 = 29.
    if (!emulateMovements)
        bits |= kwxGroupMoveTogether;
    return bits;
}

// Centring example: left 0, right 101, width 51 gives 50 - 25 = 25.
kwxHostPoint kwxFollowTarget(const kwxHostRect& host, int frameWidth, int frameHeight,
                             bool contentViewReference, double offsetX, double offsetY)
{
    if (contentViewReference)
        return {static_cast<int>(host.top + offsetY), static_cast<int>(host.left + offsetX)};
    // C++ integer division already rounds toward zero.
    return {(host.top + host.bottom) / 2 - frameHeight / 2,
            (host.left + host.right) / 2 - frameWidth / 2};
}

kwxHostPoint kwxInitialPosition(const kwxHostRect& hostIn, int guiWidth, int guiHeight,
                                bool contentViewReference, double viewX, double viewY,
                                double offsetX, double offsetY)
{
    kwxHostRect host = hostIn;
    // A size of -1, -1 keeps the host's own rectangle.
    if (guiWidth != -1 || guiHeight != -1) {
        host.right = host.left + guiWidth;
        host.bottom = host.top + guiHeight;
    }
    int left = host.left;
    int top = host.top;
    if (contentViewReference) {
        const int l = static_cast<int>(host.left + viewX);
        const int r = static_cast<int>(host.right + viewX);
        top = static_cast<int>(host.top + viewY);
        // Host left 100, viewX 20, width 300: (120 + 420) / 2 - 150 = 120, the view's left edge.
        left = (l + r) / 2 - guiWidth / 2;
    }
    return {static_cast<int>(top + offsetY), static_cast<int>(left + offsetX)};
}
