#pragma once
// The base of every panel in the rack: module panels, the chain header and the
// rack view's filler panels. It owns the panel's background picture (controls
// draw over it by the address of m_pBackground), runs the one-time set-up,
// moves parameters to the module core (or, without a core, to the engine's
// own parameters) and shows the module state on request.
//
// Threads: everything runs on the GUI thread except reflectPresetOnGUI(false),
// which any thread may call: it only raises an atomic flag, which the GUI
// thread drains (reflectPendingPanels), showing each pending panel once.
// A panel destroyed off the GUI thread is detached at once and destroyed later.
#include "kwxBitmap.h"
#include "kwxMouseCapture.h"
#include "kwxRasterPaint.h"
#include "kwxPanelXmlHandler2.h"

#include <atomic>
#include <memory>
#include <wx/panel.h>
#include <wx/weakref.h>

class II_miscCoreAccess;
class II_miscNativeAccess;
class kwxControl;
class kwxGenericGUI;
class kwxPushButton;

// What a drag shows on the rack while the pointer moves: the ghost of the
// dragged panel at its place, and the marker of what a release would do.
struct kwxDragFeedback
{
    enum class Kind
    {
        none,   // no target below the pointer, or the panel itself
        move,   // a release moves the module onto the target
        remove, // dragged sideways off the panels: a release deletes the module
    };
    Kind kind = Kind::none;
    int ghostX = 0;
    int ghostY = 0;
};

// One move of a drag on its canvas: restores the rows [bandTop, bandBottom)
// from the snapshot, then draws the ghost of background and the marker of the
// state. Answers the rows that changed, as [top, bottom).
void kwxComposeDragFeedback(kwxBitmap* canvas, const kwxBitmap* snapshot, const kwxBitmap* background,
                            const kwxBitmap* moveMarker, const kwxBitmap* deleteMarker, int bandTop, int bandBottom,
                            const kwxDragFeedback& feedback, int panelHeight, int* changedTop, int* changedBottom);

// A positioned panel: the skin's panel node is created where the rack put it.
class kwxModulePanel : public wxPanel, public kwxPositionedPanel
{
public:
    kwxModulePanel(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~kwxModulePanel() override;
    wxPoint getConstructedPosition() const override { return m_position; }

    // Overridable hooks of a concrete panel.
    virtual void OnEnableDisableControls();
    virtual int OnGetButtonsMask();
    virtual wxString OnGetBackgroundBitmap();
    virtual bool OnCreatePanelAndControls();
    virtual bool OnCreateEmptyPanelAndControls();
    virtual wxPoint getPreferredButtonPosition();
    virtual void OnReflectPresetOnGUI();

    // 1 when set up (now or before), 0 when the empty panel had to be used.
    int setUpPanel();
    bool isSetUp() const { return m_bSetUp; }
    // Resource directory + "/skins/" + OnGetBackgroundBitmap(); empty without a name.
    wxString getBackgroundBitmap();
    void MoveY(int y);
    kwxGenericGUI* getMainGUI();
    void reflectPresetOnGUI(bool synchronous);

    bool paramToCore(int id, float value, bool reportToHost);
    bool paramToCore(int id, int value, bool reportToHost);
    bool paramToCore(int id, bool value, bool reportToHost);
    bool paramToCore(int id, const wxString& value, bool reportToHost);
    bool paramFromCore(int id, float& value);
    bool paramFromCore(int id, int& value);
    bool paramFromCore(int id, bool& value);
    bool paramFromCore(int id, wxString& value);
    bool paramFromCore(int id, float* values, int count);
    void doEnableDisableAllControls();

    II_miscCoreAccess* getCore() const { return m_pCore; }
    II_miscNativeAccess* getEngine() const { return m_pEngine; }
    int getLastParamId() const { return m_iLastParamId; }
    const kwxBitmap* getBackground() const { return m_pBackground; }
    kwxBitmap** getBackgroundReference() { return &m_pBackground; }
    // The picture this panel shows (its own, else the lent filler picture); null when none.
    const kwxBitmap* getShownPicture() const;
    bool isDetached() const { return m_bDetached.load(); }

    // A panel destroyed off the GUI thread (a host loading state): cleared of
    // its core at once under the engine lock, destroyed later on the GUI thread.
    void detachFromCore();
    // Destroys the panel on the GUI thread; elsewhere detaches and posts.
    static void destroyPanel(kwxModulePanel* panel);

    // GUI thread: shows every panel whose reflection is pending, once each.
    // Answers how many were shown.
    static int reflectPendingPanels();
    // Panels alive now (GUI thread).
    static int livePanels();

    // Small buttons, module presets and MIDI learn.
    int getButtonsMask();
    void addSmallButtons(wxPoint origin);
    int deduceParamFromKwxControlID(wxCommandEvent& event);
    kwxControl* getEnableButton() const { return m_pEnableButton; }
    kwxControl* getTweakButton() const { return m_pTweakButton; }
    // Entry 0 load, 1 save, 2 mono/stereo, 3 normalize input.
    kwxControl* getSmallButton(int entry) const { return entry >= 0 && entry < 4 ? m_pSmallButtons[entry] : nullptr; }
    // A small button of either kind: its pressed state, set without an event.
    static bool isSmallButtonPressed(const kwxControl* button);
    static void pressSmallButton(kwxControl* button, bool pressed);
    // Reads a module preset file into the core; false (after one message) when
    // it does not hold exactly the core's preset block, or when the core could
    // not use it (refused, or still not finite): the core then has its defaults.
    bool loadModulePreset(const wxString& path);
    // Writes the core's preset block to path with the module identifier as its
    // extension; answers the path written, empty (after the message) on failure.
    wxString saveModulePreset(const wxString& path);

    // Mouse: face menu and drag.
    enum class Zone
    {
        face,
        dragStrip,
    };
    Zone zoneAt(int x);
    // The face menu as the panel shows it now; null when the skin has none.
    wxMenu* buildFaceMenu();
    int askUserChooseModule(bool replacing);
    bool isDragArmed() const { return m_bDragArmed; }
    bool isDeleteOnDrop() const { return m_bDeleteOnDrop; }
    kwxModulePanel* getDropTarget() const { return m_pDropTarget; }
    const kwxBitmap* getDragCanvas() const { return m_pDragCanvas; }
    const kwxDragFeedback& getDragFeedback() const { return m_dragFeedback; }
    // The window that shows the drag's canvas over the rack (null when idle).
    wxWindow* getDragOverlay() const { return m_pDragOverlay.get(); }
    // The drag protocol by panel coordinates, as the mouse handlers run it.
    void dragPress(const wxPoint& at);
    void dragMove(const wxPoint& at);
    // What a release at `at` (panel coordinates) would do: sets the drop
    // target and the delete flag.
    kwxDragFeedback::Kind aimDrop(const wxPoint& at);
    void dragRelease();
    // The panel under a point of the rack view: a stacked panel, never another child.
    kwxModulePanel* panelAt(const wxPoint& rackPoint);

    // Background lent by the rack view to a filler panel; never freed here.
    kwxBitmap* m_pFillerBackground = nullptr;

protected:
    void OnEnable(wxCommandEvent& event);
    void OnToggleMonoStereo(wxCommandEvent& event);
    void OnForceMono(wxCommandEvent& event);
    void OnForceStereo(wxCommandEvent& event);
    void OnTweak(wxCommandEvent& event);
    void OnTweakMenu(wxCommandEvent& event);
    void OnResetPreset(wxCommandEvent& event);
    void OnLoadPreset(wxCommandEvent& event);
    void OnSavePreset(wxCommandEvent& event);
    void OnMidiLearnControl(wxCommandEvent& event);
    void OnMidiClearControl(wxCommandEvent& event);
    void OnMouseClick(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnReplaceModule(wxCommandEvent& event);
    void OnInsertModuleBefore(wxCommandEvent& event);
    void OnInsertModuleAfter(wxCommandEvent& event);
    void OnDeleteModule(wxCommandEvent& event);
    void OnDeleteAllModules(wxCommandEvent& event);
    void bindEditEvents();
    void wireControls();
    void postToMainGUI(int commandId, int moduleType);
    void endDrag();

    void OnPaint(wxPaintEvent& event);
    void OnVisualControlEraseBackground(wxEraseEvent&) {}
    void OnSize(wxSizeEvent& event) { event.Skip(); }
    void OnMove(wxMoveEvent& event) { event.Skip(); }
    void OnAsyncReflectPresetOnGUI(wxCommandEvent& event);
    void OnInsertModuleLast(wxCommandEvent& event);
    // Ensures a window exists (a panel without an XRC panel gets a plain one).
    void createPlainWindow(const wxSize& size);
    template <typename V>
    bool sendParam(int id, V value, bool reportToHost);

    kwxGenericGUI* m_pMainGUI;
    kwxBitmap* m_pBackground = nullptr;
    kwxBitmap* m_pDeleteMarker = nullptr;
    kwxControl* m_pSmallButtons[4] = {};
    kwxControl* m_pEnableButton = nullptr;
    kwxControl* m_pTweakButton = nullptr;
    // Drag state; the rack view paints the canvas while a drag is armed.
    bool m_bDragArmed = false;
    kwxMouseCapture m_dragCapture{this};
    int m_iGrabY = 0;
    kwxBitmap* m_pDragSnapshot = nullptr;
    kwxBitmap* m_pDragCanvas = nullptr;
    int m_iBandTop = 0;
    int m_iBandBottom = 0;
    kwxModulePanel* m_pDropTarget = nullptr;
    kwxBitmap* m_pMoveMarker = nullptr;
    bool m_bDeleteOnDrop = false;
    kwxDragFeedback m_dragFeedback;
    // Shows m_pDragCanvas over the rack; weak, since the rack may go first.
    wxWeakRef<wxWindow> m_pDragOverlay;
    II_miscCoreAccess* m_pCore;
    II_miscNativeAccess* m_pEngine;
    wxPoint m_position;
    bool m_bSetUp = false;
    int m_iLastParamId = -1;
    std::atomic<bool> m_bReflectPending{false};
    std::atomic<bool> m_bDetached{false};
    kwxRasterView m_paintView; // the shown picture as the toolkit draws it

    wxDECLARE_EVENT_TABLE();
};

// The plain panel the bridge makes for a product module until its own panel
// class exists: the module's background picture and nothing else.
class kwxBasicModulePanel : public kwxModulePanel
{
public:
    kwxBasicModulePanel(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                        wxPoint& position, const wxString& background);
    wxString OnGetBackgroundBitmap() override { return m_background; }
    bool OnCreatePanelAndControls() override;

private:
    wxString m_background;
};

// The rack view as shown: every stacked panel's picture with the faces of its
// skinned controls (what a drag moves over).
std::unique_ptr<kwxBitmap> kwxComposeRackWithControls(kwxGenericGUI* gui);

// The background file of a module identifier ("<id>_background.jpg", with the
// skin's own names where they differ).
wxString kwxModuleBackgroundName(const wxString& identifier);
