#pragma once
// Xlib helpers the plain test hosts share: window geometry, the window tree,
// _NET_WM_STATE and a screenshot of the root window.
#include <X11/Xlib.h>

#include <vector>

namespace kwxX11 {

// The window's place on the root and its size; false if it is gone.
bool rootRect(Display* display, ::Window w, int& x, int& y, int& width, int& height, bool& viewable);
std::vector<::Window> childrenOf(Display* display, ::Window w);
bool hasNetState(Display* display, ::Window w, const char* stateName);
// The whole root window as an RGB PNG.
bool writeRootPng(Display* display, const char* path);
// One window as an RGB PNG (XGetImage of that window); colours: how many
// distinct colours it shows (on a 2-pixel grid).
bool writeWindowPng(Display* display, ::Window window, const char* path, int& colours);

} // namespace kwxX11
