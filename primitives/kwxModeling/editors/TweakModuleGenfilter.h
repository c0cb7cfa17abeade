#pragma once
// The filter-band editor window: type, frequency, band gain, Q and overall
// gain of one filter section of a running module. Every change goes through
// the editor core into the record and the running instances at once; there is
// no cancel. Opened by the tweak overview, the graphic equaliser's and the
// reverb's tweak buttons (those bind it through the module's setupTweakableItem).
#include <wx/dialog.h>

#include "TweakModuleGenfilterCore.h"
#include "kwxTweakList.h"

class kwxSlider;
class wxChoice;
class wxStaticText;

class TweakModuleGenfilter : public wxDialog
{
public:
    TweakModuleGenfilter();
    TweakModuleGenfilter(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxSize(400, 300),
                         long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    ~TweakModuleGenfilter() override;

    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    void CreateControls();

    void setStruct(GENFILTER_SET* record, kwxcGenfilter<double, 1>* instances, int count, int flags);
    void setStruct(GENFILTER_SET* record, kwxcGenfilter<float, 0>* instances, int count, int flags);
    // The engine whose lock guards the copy into running instances.
    void setEngine(II_miscCoreAccess* engine) { m_core.setEngine(engine); }
    // Shows what the core holds (after a setStruct, here or through the core).
    void setStruct();
    bool assimilateStruct() { return true; }
    int ShowModal() override;
    // The message for a badly formatted number (no control here takes typed numbers).
    static void sayWrongNumber(const wxString& text);
    static wxString wrongNumberText(const wxString& text);

    TweakModuleGenfilterCore& core() { return m_core; }
    kwxSlider* slider(TweakModuleGenfilterCore::Row row) const { return m_sliders[row]; }
    wxChoice* typeChoice() const { return m_type; }
    wxStaticText* marker(TweakModuleGenfilterCore::Row row) const { return m_markers[row]; }
    wxStaticText* notice() const { return m_notice; }

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

private:
    void OnSlider(wxScrollEvent& event);
    void OnSChoiceTypeSelected(wxCommandEvent& event);
    void OnSDoneClick(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    TweakModuleGenfilterCore m_core;
    kwxWindowBinding m_binding;
    wxChoice* m_type = nullptr;
    kwxSlider* m_sliders[4] = {};
    wxStaticText* m_markers[TweakModuleGenfilterCore::kRowCount] = {};
    wxStaticText* m_notice = nullptr;

    wxDECLARE_DYNAMIC_CLASS(TweakModuleGenfilter);
};
