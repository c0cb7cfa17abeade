/*
 * Shows the level core as a dialog with one dB slider and a Done button. Both setStruct forms pass
 * the level and the module's arrays to the core and then refresh the slider. A move takes the same
 * path: the core changes the level and arrays first, and the window then shows what the core
 * holds.
 */
#include "TweakModuleDB.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "kwxSlider.h"

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleDB, wxDialog);

TweakModuleDB::TweakModuleDB(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModuleDB::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    // This one opens where it is put, not centred.
    return createDialog(parent, id, caption, pos, size, style, false);
}

void TweakModuleDB::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    kwxSlider* level = addSlider(this, TweakModuleDBCore::kLevelSpec, 175);
    // Shows 0 dB until setStruct supplies a stored level.
    level->setValue(0.0f);
    top->Add(level, 1, wxEXPAND | wxALL, 5);
    auto* done = new wxButton(this, TweakModuleDBCore::kDoneId, _("Done"));
    done->SetDefault();
    top->Add(done, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Only the level slider has a core counterpart; other ids give null.
const kwxEditorSlider* TweakModuleDB::coreSlider(int id)
{
    return id == TweakModuleDBCore::kLevelSpec.id ? &m_core.slider() : nullptr;
}

void TweakModuleDB::setStruct(float32le* level, float* gain, float* compensation, int channels)
{
    m_core.setStruct(level, gain, compensation, channels);
    showSliders();
}

void TweakModuleDB::setStruct(float32le* level, double* gain, double* compensation, int channels)
{
    m_core.setStruct(level, gain, compensation, channels);
    showSliders();
}

// The id is ignored because the dialog has just one slider.
void TweakModuleDB::onSliderMoved(int, float value)
{
    m_core.onSlider(value);
    showSliders();
}
