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

#include <atomic>
#include <wx/panel.h>

class II_miscCoreAccess;
class II_miscNativeAccess;
class kwxGenericGUI;

class kwxModulePanel : public wxPanel
{
public:
    kwxModulePanel(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~kwxModulePanel() override;

    // Overridable hooks of a concrete panel.
    virtual void OnEnableDisableControls();
    virtual int OnGetButtonsMask();
    virtual wxString OnGetBackgroundBitmap();
    virtual bool OnCreatePanelAndControls();
    virtual bool OnCreateEmptyPanelAndControls();
    virtual void OnDebugToggle(wxCommandEvent& event);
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

    // Background lent by the rack view to a filler panel; never freed here.
    kwxBitmap* m_pFillerBackground = nullptr;

protected:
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
    II_miscCoreAccess* m_pCore;
    II_miscNativeAccess* m_pEngine;
    wxPoint m_position;
    bool m_bSetUp = false;
    int m_iLastParamId = -1;
    std::atomic<bool> m_bReflectPending{false};
    std::atomic<bool> m_bDetached{false};
    wxBitmap m_paintCache;                   // the shown picture as the toolkit draws it
    const kwxBitmap* m_paintSource = nullptr; // the picture m_paintCache was made from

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

// The background file of a module identifier ("<id>_background.jpg", with the
// skin's own names where they differ).
wxString kwxModuleBackgroundName(const wxString& identifier);
