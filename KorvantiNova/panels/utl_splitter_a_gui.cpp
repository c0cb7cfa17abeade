/*
 * Gives both splitters one panel, with a side flag choosing the background and the chain label.
 */
#include "utl_splitter_a_gui.h"

#include "kvnPanelTexts.h"
#include "kwxStaticText.h"

utl_splitter_a_gui::utl_splitter_a_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                                       wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

bool utl_splitter_a_gui::isSplitterB()
{
    // Despite its name this sets the side and does not query it; sideB() is the query. It must run
    // before the background and label are chosen, as neither is refreshed here afterwards.
    m_sideB = true;
    return true;
}

int utl_splitter_a_gui::OnGetButtonsMask()
{
    return 0;
}

wxString utl_splitter_a_gui::OnGetBackgroundBitmap()
{
    return m_sideB ? "utl_splitter_b_background.jpg" : "utl_splitter_a_background.jpg";
}

bool utl_splitter_a_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadPanel("IDS_UTL_SPLITTER_GUI");
    if (auto* label = control<kwxStaticText>("IDS_SAY_CHAIN"))
        label->setLabel(kvnChainLabel(m_sideB));
    Layout();
    return loaded;
}

wxPoint utl_splitter_a_gui::getPreferredButtonPosition()
{
    wxPoint p = kvnModulePanel::getPreferredButtonPosition();
    // Only the height is replaced; x stays as the base class gives it.
    p.y = 4;
    return p;
}

void utl_splitter_a_gui::OnReflectPresetOnGUI()
{
    // The splitters have nothing of their own to show.
}
