#pragma once
// The registered two-tap echo's panel: the echo's panel on a picture of its
// own (the layout follows the module, not the class).
#include "delay_gui.h"

class delay2_gui : public delay_gui
{
public:
    delay2_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~delay2_gui() override;

    wxString OnGetBackgroundBitmap() override;
};
