#pragma once
// The tweak overview ("Module Tweak GUI"): one module's modelled components
// as pictures on a circuit board, the analysis tools along the top. The
// component under the mouse is outlined and named; a click opens its editor
// (through the editor table) and afterwards re-prepares the module where the
// editor's type asks for it. The list, layout, captions and hit test are the
// headless functions of kwxTweakOverview.h; this window loads and paints.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <map>
#include <memory>
#include <string>

#include "kwxBitmap.h"
#include "kwxFontBunch.h"
#include "kwxRasterPaint.h"
#include "kwxGenericGUI.h"
#include "kwxTweakList.h"
#include "kwxTweakOverview.h"

class II_miscCoreAccess;
class II_miscNativeAccess;
class wxBoxSizer;

class tweakModuleDialog : public wxDialog
{
public:
    tweakModuleDialog();
    // parent: the module panel whose module is shown. A parent that is not a
    // module panel (a test's frame) shows module instead.
    tweakModuleDialog(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxSize(400, 300), long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
                      II_miscCoreAccess* module = nullptr);
    ~tweakModuleDialog() override;

    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300), long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
                II_miscCoreAccess* module = nullptr);
    void CreateControls();

    int mouseInsideWhichTweakRect(int x, int y);
    void setXandY();

    // State for tests, benchmarks and the screenshots.
    kwxTweakList& tweaks() { return m_list; }
    int hoverIndex() const { return m_hoverIndex; }
    // Composes the board now when it is not (the first paint does it otherwise).
    const kwxBitmap* composeBoard();
    // Drops the composed board, so the next paint builds it again.
    void dropBoard();
    kwxPictureSize pictureSize(const std::string& picture) const;
    // Paints the whole client area (board, outline, caption) on dc.
    void paint(wxDC& dc);

    // Ends the overview and every editor over it, and lets go of the module:
    // its panel and records are about to go (a program load, a chain change).
    void endForModuleChange();
    bool endedForModuleChange() const { return m_detached; }
    // Ends the modal loop unless it is ending already.
    void endOnce();

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCancelClick(wxCommandEvent& event);
    void OnTimerDistFactors(wxTimerEvent& event);

private:
    const kwxBitmap* picture(const std::string& name);
    void hover(int x, int y);
    void openEditor(int index);

    autoModalWindow m_modal;
    wxWindow* m_panel = nullptr;
    II_miscCoreAccess* m_module = nullptr;
    II_miscNativeAccess* m_engine = nullptr;
    std::unique_ptr<kwxBitmap> m_board;
    kwxRasterView m_boardView; // the toolkit's copy of the composed board
    kwxTweakList m_list;
    kwxTweakListBinding m_binding;
    std::map<std::string, std::unique_ptr<kwxBitmap>> m_pictures; // by skin file; null when missing
    int m_hoverIndex = -1;
    kwxFontBunch m_fonts;
    wxTimer m_timer;
    wxBoxSizer* m_boardRow = nullptr;
    bool m_detached = false;
    bool m_ending = false;

    wxDECLARE_DYNAMIC_CLASS(tweakModuleDialog);
};

// Ends every open overview and its editors before the module chain changes
// (GUI thread). Their windows close as the modal loops unwind; nothing in
// them touches the module again.
void kwxEndTweakOverviews();
// Counts the module changes that ended editors: an editor notes it before a
// nested modal call and, when it changed, closes without touching the module.
int kwxTweakModuleChanges();

class kwxModulePanel;
// Runs the overview of a panel's module modally, as the engine's
// openModuleTweak does (the editor table is installed first).
void kwxRunTweakOverview(II_miscNativeAccess* engine, kwxModulePanel* panel);
// Puts kwxRunTweakOverview in the GUI shell's hooks (the product GUI calls it once).
void kwxInstallTweakOverview();
