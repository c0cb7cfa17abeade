#pragma once
// The face of both splitters: it names the chain that starts here. The B
// side is marked by its factory before the panel is set up.
#include "kvnModulePanel.h"

class utl_splitter_a_gui : public kvnModulePanel
{
public:
    utl_splitter_a_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                       wxPoint& position);

    bool isSplitterB();
    bool sideB() const { return m_sideB; }

    int OnGetButtonsMask() override;
    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    wxPoint getPreferredButtonPosition() override;
    void OnReflectPresetOnGUI() override;

private:
    bool m_sideB = false;
};
