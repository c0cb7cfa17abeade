/*
 * Changes only the background picture; controls, handlers and preset readback all come from
 * delay_gui.
 */
#include "delay2_gui.h"

delay2_gui::delay2_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                       wxPoint& position)
    : delay_gui(mainGUI, core, engine, position)
{
}

delay2_gui::~delay2_gui() = default;

wxString delay2_gui::OnGetBackgroundBitmap()
{
    return "delay2_background.jpg";
}
