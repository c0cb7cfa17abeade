#pragma once
// The Glowcrest preamplifier: the amplifier's panel without the power
// stage's resonance and presence.
#include "amp_tarvexGlowcrest_gui.h"

class pre_tarvexGlowcrest_gui : public amp_tarvexGlowcrest_gui
{
public:
    pre_tarvexGlowcrest_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                            wxPoint& position);
    ~pre_tarvexGlowcrest_gui() override;

    wxString OnGetBackgroundBitmap() override;
};
