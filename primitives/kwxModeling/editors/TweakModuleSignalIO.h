#pragma once
// The signal-I/O editor window ("Input & Output shaping"): the nominal input
// level and six bands (three shaping the model's input, three its output),
// each with "Enable", a kind, band gain, frequency and Q. Every change is
// written into the record and handed to the running bank at once.
#include <wx/dialog.h>

#include "TweakModuleSignalIOCore.h"

class kwxSlider;
class kwxStaticBitmap;
class wxCheckBox;
class wxChoice;

class TweakModuleSignalIO : public wxDialog
{
public:
    TweakModuleSignalIO();
    TweakModuleSignalIO(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxSize(400, 300),
                        long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    void Init();
    void CreateControls();
    void setStruct(SIGNALIO_SET* set, II_kwxcSignalIO* io);
    void setEngine(II_miscCoreAccess* engine) { m_core.setEngine(engine); }

    TweakModuleSignalIOCore& core() { return m_core; }
    kwxSlider* level() const { return m_level; }
    kwxSlider* bandSlider(int band, TweakModuleSignalIOCore::BandSlider s) const { return m_bands[band].sliders[s]; }
    wxCheckBox* enableBox(int band) const { return m_bands[band].enable; }
    wxChoice* choice(int band) const { return m_bands[band].choice; }

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

private:
    void showCore();
    void OnKwxslider2Scroll(wxScrollEvent& event);
    void OnSlider(wxScrollEvent& event);
    void OnCheckboxes(wxCommandEvent& event);
    void OnSChoices(wxCommandEvent& event);
    void OnSDoneClick(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    struct Band
    {
        wxCheckBox* enable = nullptr;
        wxChoice* choice = nullptr;
        kwxSlider* sliders[TweakModuleSignalIOCore::kBandSliders] = {};
    };
    TweakModuleSignalIOCore m_core;
    kwxSlider* m_level = nullptr;
    Band m_bands[TweakModuleSignalIOCore::kBands];

    wxDECLARE_DYNAMIC_CLASS(TweakModuleSignalIO);
};
