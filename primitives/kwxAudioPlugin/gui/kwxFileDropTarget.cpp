/*
 * Passes each dropped path to the GUI, if set; accepts the drop either way.
 */
#include "kwxFileDropTarget.h"

#include "kwxGenericGUI.h"

bool kwxFileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names)
{
    for (const wxString& name : names) {
        wxString path = name;
        if (m_pGUI != nullptr)
            m_pGUI->OnUnhandledDroppedFile(path);
    }
    return true;
}
