#pragma once
// The drop target of the rack view and its panels: every dropped file goes to
// the rack view, one call per file, in the order delivered.
#include <wx/dnd.h>

class kwxGenericGUI;

class kwxFileDropTarget : public wxFileDropTarget
{
public:
    explicit kwxFileDropTarget(kwxGenericGUI* gui) : m_pGUI(gui) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

private:
    kwxGenericGUI* m_pGUI; // not owned
};
