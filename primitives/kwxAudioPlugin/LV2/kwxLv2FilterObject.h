#pragma once
// How a UI in the same process reaches the plug-in object. The UI gets the
// plug-in's handle through instance-access and this interface through the
// plug-in's extension data (data-access); it reads the engine from it and
// announces itself, so that the plug-in can pass the engine's parameter
// reports and edit gestures to it and can unhook its GUI when the plug-in is
// cleaned up first. Everything here runs on the host's user-interface thread.
// Plug-in and UI are one library: process-wide state (folders, session log,
// GUI hooks) is shared and never handed across.
// Any number of UIs may be open on one instance.
#include "kwxLv2Ids.h"

#include <lv2/core/lv2.h>

class II_miscNativeAccess;

// What an announcing UI offers; every function gets the view pointer.
struct kwxLv2AnnouncedView
{
    void* view;
    // Close the hosting window and with it the engine's GUI; the plug-in is going.
    void (*unhookGUI)(void* view);
    // Write a control input through the host (parameter index, value in its units).
    void (*writeParameter)(void* view, int index, float value);
    // Begin (true) or end (false) an edit gesture on a parameter.
    void (*touchParameter)(void* view, int index, bool grabbed);
};

struct kwxLv2FilterObject
{
    // The plug-in's engine; null when it has none.
    II_miscNativeAccess* (*engine)(LV2_Handle instance);
    // Announces a UI (copied), or withdraws the announcement with null.
    void (*announce)(LV2_Handle instance, const kwxLv2AnnouncedView* view);
    // The port index of a parameter's control input (the two layouts differ).
    uint32_t (*controlPort)(LV2_Handle instance, int index);
    // Withdraws one UI's announcement; the instance's other UIs stay announced.
    void (*withdraw)(LV2_Handle instance, const void* view);
};
