#pragma once
// What every circuit-part editor window shares: two-step creation that fits
// the dialog to its sizer, skinned sliders built from a core's slider
// descriptions and shown as the core holds them, and the two ways of ending
// ("Done" or "Apply", and the close box) handed to the core. The windows hold
// no editing logic of their own; the cores (TweakModule*Core) do.
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include "kwxEditorProtocol.h"
#include "kwxEditorSlider.h"

class kwxSlider;

// The style the overview opens every circuit-part editor with.
constexpr long kwxPartEditorStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

// A skinned horizontal slider (image set 1 of "skins") of the given width,
// with the description's label, limits (maximum first), taper, read-out and
// tooltip; it holds 1.0 until its editor binds it.
kwxSlider* kwxMakeEditorSlider(wxWindow* parent, const kwxEditorSliderSpec& spec, int width);
// Shows what the core's slider holds: value, read-out and enabled state.
void kwxShowEditorSlider(kwxSlider* control, const kwxEditorSlider& core);

class kwxPartEditorDialog : public wxDialog
{
public:
    // The control of a slider identifier, or null.
    kwxSlider* sliderControl(int id) const;

    static wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    static wxIcon GetIconResource(const wxString&) { return wxNullIcon; }
    static bool ShowToolTips() { return true; }

protected:
    kwxPartEditorDialog() = default;

    // Blocks command events from the parent, creates the window, builds the
    // controls, fits the dialog to them and centres it (over the parent when
    // it has one).
    bool createDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style, bool centre = true);
    virtual void CreateControls() = 0;
    virtual kwxTweakEditorCore& editorCore() = 0;
    // Hands the core what controls without handlers hold (choices read only
    // when the dialog ends); called before the core's end.
    virtual void takeControls() {}
    // What the modal loop answers when "Done" or "Apply" ends it.
    virtual int doneResult() const { return 0; }

    // Adds a slider control made from spec; its scroll events reach onSliderMoved.
    kwxSlider* addSlider(wxWindow* parent, const kwxEditorSliderSpec& spec, int width);
    // Every slider control shows its core slider again.
    void showSliders();
    // A slider control moved to value (the control's own, limited value).
    virtual void onSliderMoved(int id, float value);
    // The core slider of an identifier, or null.
    virtual const kwxEditorSlider* coreSlider(int id) = 0;

    void OnSDoneClick(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

private:
    void onScroll(wxScrollEvent& event);

    std::vector<kwxSlider*> m_sliders;
};
