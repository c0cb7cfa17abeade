#pragma once
// The rack view: the root window of the GUI. It stacks the chain header, one
// panel per module in chain order and filler panels below, scrolls the stack
// with its scroll bar and the wheel, carries out the chain edits that panels
// post, and keeps the stack of modal windows (module panels are disabled
// while it is not empty) and the skinned message.
#include "kwxBitmap.h"

#include <atomic>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>
#include <wx/panel.h>
#include <wx/toplevel.h>
#include <wx/scrolbar.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class II_miscCoreAccess;
class II_miscNativeAccess;
class kwxModulePanel;

class kwxGenericGUI : public wxPanel
{
public:
    static constexpr int kColumnWidth = 750;
    static constexpr int kUnitPixels = 64;
    static constexpr int kFillerSlots = 16;

    kwxGenericGUI(II_miscNativeAccess* engine, wxWindow* parent);
    ~kwxGenericGUI() override;

    virtual bool OnCreatePanel() = 0;
    virtual void OnRefreshGUI() = 0;
    // A file dropped on the rack view; the base accepts and ignores it.
    virtual bool OnUnhandledDroppedFile(wxString& path);
    virtual kwxModulePanel* createHeaderPanel(wxPoint& position);

    // OnCreatePanel, then the file drop target. The engine calls it once.
    bool createPanel();
    // Rebuilds the stack now (true, GUI thread) or posts a rebuild (any thread).
    void refreshModuleConfiguration(bool synchronously);
    void updateScrollPosition(int offset, bool updateScrollBar, bool movePanels);
    // Takes the size the engine now asks for (a new rack height from the
    // options): the rack, its scroll bar and the stack, and the windows that
    // hold the rack at its size (up to the top level's client area).
    void followGuiSize();
    void FreezeGUI();
    void ThawGUI();
    bool isFrozen() const { return m_bFrozen.load(); }
    void enableModulePanels(bool enable);
    void SayCPU(float) {}

    // The modal-window stack.
    void storeModalWindowOnStack(wxWindow* window);
    void removeModalWindowOnStack(wxWindow* window);
    int modalWindowCount();
    // The skinned message: printf-style, answers 2, 4, 8 or 16.
    int kwxMessage(int style, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A file of the installation is missing: the first such message of this
    // view is shown as kwxMessage shows it, the ones after it are logged only
    // (an installation without its data would stack one box per panel).
    void installationMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Posted chain edits (any thread); id is the XRC id of the command.
    void postChainEdit(int commandId, II_miscCoreAccess* core, int moduleType);
    void postDefaultCabinet(II_miscCoreAccess* core, const wxString& cabinet);

    // One wheel event: a rack unit up (positive rotation) or down, in limits.
    void OnMouseWheel(wxMouseEvent& event);
    void wheelStep(int rotation);

    // Read-outs for the product class, the screenshot tool and tests.
    II_miscNativeAccess* getEngine() const { return m_pIIPlugin; }
    kwxModulePanel* getHeaderPanel() const { return m_pHeaderPanel; }
    kwxModulePanel* getFillerPanel(int slot) const;
    wxScrollBar* getScrollBar() const { return m_pScrollBar; }
    int getScrollOffset() const { return m_iScrollOffset; }
    int getTotalHeight() const { return m_iTotalHeight; }
    int getVisibleHeight();
    bool usesPerspectiveButtons() const { return m_bPerspectiveButtons; }
    kwxBitmap* getEmptyAbove() const { return m_pEmptyAbove; }
    // The panels of the stack from the top (header, modules, fillers).
    std::vector<kwxModulePanel*> stackedPanels();
    // The rack as shown: every stacked panel's picture at its place, cut to the view.
    std::unique_ptr<kwxBitmap> composeSnapshot();
    // A window that lay over the rack (a drag's) is gone: the whole rack
    // paints again now and once more a moment later.
    void repaintUncovered();

protected:
    void OnDeleteModuleByModuleCore(wxCommandEvent& event);
    void OnReplaceModuleByModuleCoreWithId(wxCommandEvent& event);
    void OnInsertModuleAfterByModuleCoreWithId(wxCommandEvent& event);
    void OnInsertModuleBeforeByModuleCoreWithId(wxCommandEvent& event);
    void OnAsyncRefreshModules(wxCommandEvent& event);
    void OnLoadDefaultCabinet(wxCommandEvent& event);
    void OnVisualControlEraseBackground(wxEraseEvent&) {}
    void OnReflectTimer(wxTimerEvent& event);
    // The core of a posted edit while it is still in the chain, else null.
    II_miscCoreAccess* liveCore(wxCommandEvent& event);
    void rebuild();
    void restack();
    // Keeps the window's picture as it is until the matching release.
    void holdPicture();
    void releasePicture();
    void addInsertButton(kwxModulePanel* filler);

    II_miscNativeAccess* m_pIIPlugin;
    wxWindow* m_pParent;
    kwxBitmap* m_pEmptyAbove = nullptr;
    kwxBitmap* m_pEmptyBelow = nullptr;
    kwxModulePanel* m_pHeaderPanel = nullptr;
    // Weak: a filler destroyed by someone else (its parent, a test) leaves an empty slot.
    wxWeakRef<kwxModulePanel> m_pFillerPanels[kFillerSlots];
    std::atomic<bool> m_bFrozen{false};
    int m_iPendingFreezes = 0; // picture holds of posted rebuilds not yet run (GUI thread)
    int m_iPictureHolds = 0;
    struct _GdkWindow* m_pHeldWindow = nullptr;
    wxScrollBar* m_pScrollBar = nullptr;
    int m_iScrollOffset = 0;
    int m_iTotalHeight = 0;
    bool m_bPerspectiveButtons = false;
    wxCriticalSection m_csModalStack;
    std::vector<wxWindow*> m_modalWindows;
    wxTimer m_reflectTimer;
    long m_repaintTicks = 0; // reflect-timer ticks until the rack paints once more; 0: none due
    bool m_bInstallationReported = false;
};

// Places a dialog centred over the rack view it was opened from (found up its
// parent's chain, else the application's rack) and wholly on that screen: a
// small panel high on the screen would have pushed a tall dialog off the top.
// Without a rack the dialog is centred on its parent, as the toolkit does.
void kwxCentreOverRack(wxTopLevelWindow* dialog);

// Keeps a dialog on a rack view's modal-window stack while it exists.
class autoModalWindow
{
public:
    autoModalWindow() = default;
    ~autoModalWindow();
    autoModalWindow(const autoModalWindow&) = delete;
    autoModalWindow& operator=(const autoModalWindow&) = delete;
    void set(wxWindow* window, kwxGenericGUI* gui);

private:
    wxWindow* m_pWindow = nullptr;
    kwxGenericGUI* m_pGUI = nullptr;
};

// Formats a message as the skinned box shows it: at most 1021 bytes, cut on a
// UTF-8 character boundary.
std::string kwxFormatSkinnedMessage(const char* format, va_list args);
// The style as shown: OK added when no button is asked for, the information
// icon when no icon is.
int kwxSkinnedMessageStyle(int style);

// Installs the generic GUI hooks (panel destruction, reflection, module
// panels, the engine's calls into the rack view). Idempotent.
void kwxInstallGuiShell();
