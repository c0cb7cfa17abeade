#pragma once
// The product's rack view: loads the skin (once per process), the two filler
// pictures, creates the window with its scroll bar, and the chain header.
#include "kwxGenericGUI.h"

class KvgGUI : public kwxGenericGUI
{
public:
    KvgGUI(II_miscNativeAccess* engine, wxWindow* pParent);
    ~KvgGUI() override;

    bool OnCreatePanel() override;
    void OnRefreshGUI() override;
    bool OnUnhandledDroppedFile(wxString& path) override;
    kwxModulePanel* createHeaderPanel(wxPoint& position) override;

    // Whether the process's skin loaded (the first GUI loads it).
    static bool skinLoaded();

private:
    void OnSizeEvent(wxSizeEvent& event);
    void OnMoveEvent(wxMoveEvent& event);
    void OnScrollbar(wxScrollEvent& event);
};

class kwxSplash;

// The about window over a parent: the splash picture with the product's texts;
// it closes itself after 60 seconds or when clicked. The window owns itself.
kwxSplash* kvnOpenAbout(II_miscNativeAccess* engine, wxWindow* parent);

// Installs the GUI shell's hooks and the product's main-GUI factory, the
// about window and the file selector. Call once before the engine's createGUI.
void kvnInstallProductGui();
