#pragma once
// The cabinet's panel: the impulse library in a drop-down that mirrors its
// folders, Load for a file from anywhere, the half-rate and resolution
// switches, bass, treble and the two speaker break-up knobs.
#include "kvnModulePanel.h"

#include <functional>

class kwxControl;
class kwxDropDown;
class kwxPushButton;

// The folder the next Load starts in: the library at first, then the folder
// of the last file loaded. Shared by every cabinet panel of the process.
extern wxString g_importIrDirectory;

class convolver_gui : public kvnModulePanel
{
public:
    // Asks for one file below a start folder; empty when cancelled. The
    // toolkit's open-file dialog unless a test puts another in.
    using Chooser = std::function<wxString(wxWindow* parent, const wxString& startFolder)>;
    static void setFileChooser(Chooser chooser);

    convolver_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);

    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;
    // Fills the drop-down from a library folder.
    void enumerateFiles(const wxString& directory);

    void OnButtonLoad(wxCommandEvent& event);
    void OnButtonForceDownsampling(wxCommandEvent& event);
    void OnButtonHiRes(wxCommandEvent& event);
    void OnDropDownFiles(wxCommandEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnKnobTypeA(wxScrollEvent& event);
    void OnKnobTypeB(wxScrollEvent& event);

    kwxDropDown* dropDown() const { return m_files; }

private:
    void restartWithFadeIn();

    kwxPushButton* m_halfRate = nullptr;
    kwxPushButton* m_hiRes = nullptr;
    kwxControl* m_load = nullptr;
    kwxDropDown* m_files = nullptr;
    kwxControl* m_bass = nullptr;
    kwxControl* m_treble = nullptr;
    kwxControl* m_typeA = nullptr;
    kwxControl* m_typeB = nullptr;
};
