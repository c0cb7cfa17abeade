#pragma once
// The screen height the engine derives its default rack height from. The
// engine library is headless; the GUI layer installs the toolkit's system
// metric. Without one the engine assumes a 1080-pixel screen.
using kwxScreenHeightSource = int (*)();

constexpr int KWX_DEFAULT_SCREEN_HEIGHT = 1080;

// Installs the source (null restores the fixed default).
void kwxSetScreenHeightSource(kwxScreenHeightSource source);
int kwxScreenHeight();
