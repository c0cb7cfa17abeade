/*
 * Supplies a resource name, a false flag and a background picture to the amplifier's panel class,
 * which does the remaining work of the preamplifier's panel.
 */
#include "pre_tarvexGlowcrest_gui.h"

pre_tarvexGlowcrest_gui::pre_tarvexGlowcrest_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core,
                                                 II_miscNativeAccess* engine, wxPoint& position)
    : amp_tarvexGlowcrest_gui(mainGUI, core, engine, position, "IDS_PRE_TARVEXGLOWCREST_GUI", false)
{
}

pre_tarvexGlowcrest_gui::~pre_tarvexGlowcrest_gui() = default;

wxString pre_tarvexGlowcrest_gui::OnGetBackgroundBitmap()
{
    return "pre_tarvexGlowcrest_background.jpg";
}
