#pragma once
// The MIDI learn dialog. List mode (module and parameter -1) shows every entry
// of the engine's automation map with its MIDI mapping: the user picks a row,
// the next MIDI message becomes that row's mapping, and the dialog stays open.
// Single-parameter mode learns one message for the given module parameter and
// closes itself.
//
// Threads: processMidiMessage runs on whichever thread delivers MIDI (the
// audio thread in the plug-ins), under the engine lock: it only swaps the
// armed flag, stores the two bytes and queues an event. Everything else runs
// on the GUI thread.
#include "kwxMidiLearnDialog.h"

#include <atomic>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

class autoParamMidiMap : public wxDialog, public kwxMidiLearnDialog
{
public:
    enum
    {
        ID_DIALOG = 10000,
        ID_LIST = 10001,
        ID_CANCEL = 10002,
        ID_CLEAR = 10003,
    };

    autoParamMidiMap();
    autoParamMidiMap(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style);
    ~autoParamMidiMap() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void CreateControls();

    void setPlugin(II_miscNativeAccess* engine, int module, int parameter);
    int processMidiMessage(unsigned char status, unsigned char data1, unsigned char data2) override;
    void showModal() override;
    static wxString sayMidiMap(int status, int data);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    void OnListctrlSelected(wxListEvent& event);
    void OnButton1Click(wxCommandEvent& event);
    void OnButtonCancel(wxCommandEvent& event);
    void OnApplyMidiMap(wxCommandEvent& event);

    // Read-outs for tests and the screenshots.
    bool isArmed() const { return m_bArmed.load(); }
    int chosenRow() const { return m_iChosenRow; }
    bool isListMode() const { return m_iModule == -1 && m_iParameter == -1; }
    wxListCtrl* list() const { return m_pList; }
    wxStaticText* prompt() const { return m_pPrompt; }
    wxButton* clearButton() const { return m_pClear; }
    wxButton* cancelButton() const { return m_pCancel; }
    // Chooses a row as a click on it does.
    void chooseRow(int row);

private:
    void disarm();
    void arm();
    void apply(int status, int data);
    int mappingColumn() const;

    II_miscNativeAccess* m_pEngine = nullptr;
    std::atomic<int> m_iLearnedStatus{-1};
    std::atomic<int> m_iLearnedData{-1};
    std::atomic<bool> m_bArmed{false};
    int m_iChosenRow = -1;
    int m_iModule = -1;
    int m_iParameter = -1;
    bool m_bSubModules = false;
    wxListCtrl* m_pList = nullptr;
    wxStaticText* m_pPrompt = nullptr;
    wxButton* m_pClear = nullptr;
    wxButton* m_pCancel = nullptr;
    int m_iApplyId = 0;
    // Made on the GUI thread when arming, so the MIDI thread only hands it on.
    std::atomic<wxCommandEvent*> m_pApplyEvent{nullptr};

    wxDECLARE_DYNAMIC_CLASS(autoParamMidiMap);
    wxDECLARE_EVENT_TABLE();
};

// The engine's factory for the dialog (installed by the product GUI).
kwxMidiLearnDialog* kvnMakeMidiLearnDialog(wxWindow* parent, II_miscNativeAccess* engine, int module, int paramId);
