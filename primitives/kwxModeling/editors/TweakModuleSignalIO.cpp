/*
 * Builds the window for six filter bands and an input level, and routes each control event to the
 * core. A handler finds the band by comparing the event's source with the stored control pointers,
 * passes the new value to the core, and then showCore() copies the core's state back into the
 * controls. That round trip shows limited values and changed enable states. Create() comes first,
 * then setStruct().
 */
#include "TweakModuleSignalIO.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "kwxModelEditorWidgets.h"
#include "kwxSlider.h"
#include "kwxStaticBitmap.h"
#include "TweakModuleGenfilterCore.h"

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleSignalIO, wxDialog);

using Core = TweakModuleSignalIOCore;

namespace {
constexpr int kInputPictureId = 10037;
constexpr int kOutputPictureId = 10013;
// Six band columns side by side must fit a 1280-pixel screen.
constexpr int kBandWidth = 170;
} // namespace

TweakModuleSignalIO::TweakModuleSignalIO()
{
    Init();
}

TweakModuleSignalIO::TweakModuleSignalIO(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                         const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

// Sets all control pointers to null, so that showCore() can tell which bands have been built.
void TweakModuleSignalIO::Init()
{
    m_level = nullptr;
    for (Band& b : m_bands)
        b = Band{};
}

bool TweakModuleSignalIO::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    // Keeps command events from these controls from reaching the parent window's handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void TweakModuleSignalIO::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // One list of names serves all six choices. The core turns an entry's position into a type
    // number, entry 0 being type 1, so the order of the names matters.
    wxArrayString kinds;
    for (const char* name : TweakModuleGenfilterCore::kTypeNames)
        kinds.Add(wxGetTranslation(wxString::FromUTF8(name)));

    // Builds one group of three bands starting at firstBand. The input group also gets the level
    // slider, so m_level is set by the call with input true.
    auto makeGroup = [&](const wxString& title, int firstBand, bool input) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        auto* head = new wxBoxSizer(wxHORIZONTAL);
        box->Add(head, 0, wxALIGN_LEFT | wxALL, 5);
        auto* picture = new kwxStaticBitmap(this, input ? kInputPictureId : kOutputPictureId, wxDefaultPosition,
                                            wxDefaultSize, wxNO_BORDER);
        picture->setBitmapFile(input ? "skins/tweak_input.png" : "skins/tweak_output.png");
        head->Add(picture, 0, wxALIGN_BOTTOM, 0);
        if (input) {
            m_level = kwxMakeModelEditorSlider(this, Core::kLevelSpec, wxSize(200, 16), 1);
            head->Add(m_level, 0, wxALIGN_BOTTOM | wxLEFT, 10);
        }
        auto* columns = new wxBoxSizer(wxHORIZONTAL);
        box->Add(columns, 0, wxALL, 0);
        // Gives bands 0 to 2 for the input group and 3 to 5 for the output group, the same split
        // the core uses to find a band's record.
        for (int b = firstBand; b < firstBand + 3; ++b) {
            const Core::BandIds& ids = Core::kBandIds[b];
            Band& band = m_bands[b];
            auto* column = new wxBoxSizer(wxVERTICAL);
            columns->Add(column, 0, wxALL, 5);
            band.enable = new wxCheckBox(this, ids.enable, wxGetTranslation("Enable"));
            column->Add(band.enable, 0, wxALIGN_LEFT | wxALL, 5);
            band.choice = new wxChoice(this, ids.choice, wxDefaultPosition, wxSize(kBandWidth, -1), kinds);
            column->Add(band.choice, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
            // Sizes and skins are indexed by the BandSlider value s, not by the position in order,
            // so the display order can change without touching them.
            const wxSize sizes[Core::kBandSliders] = {wxSize(kBandWidth, 24), wxSize(kBandWidth, 16),
                                                     wxSize(kBandWidth, 16)};
            const int skins[Core::kBandSliders] = {0, 1, 1};
            const int order[Core::kBandSliders] = {Core::kGain, Core::kFrequency, Core::kQ};
            for (int s : order) {
                // A copy, because the shared spec carries id 0 and each band needs its own. For
                // band 0 the gain slider gets 10000, frequency 10128 and Q 10001.
                kwxEditorSliderSpec spec = Core::kBandSpecs[s];
                spec.id = s == Core::kGain ? ids.gain : s == Core::kFrequency ? ids.frequency : ids.q;
                band.sliders[s] = kwxMakeModelEditorSlider(this, spec, sizes[s], skins[s]);
                column->Add(band.sliders[s], 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 5);
                // All eighteen band sliders share one handler, which sorts them out by event
                // source.
                kwxBindModelEditorScroll(this, spec.id, [this](wxScrollEvent& e) { OnSlider(e); });
            }
            Bind(wxEVT_CHECKBOX, &TweakModuleSignalIO::OnCheckboxes, this, ids.enable);
            Bind(wxEVT_CHOICE, &TweakModuleSignalIO::OnSChoices, this, ids.choice);
        }
        return box;
    };

    row->Add(makeGroup(wxGetTranslation("Input shaping"), 0, true), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("->")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(makeGroup(wxGetTranslation("Output shaping"), 3, false), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* done = new wxButton(this, Core::kDoneId, wxGetTranslation("Done"));
    done->SetDefault();
    top->Add(done, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // The level slider has its own handler because it belongs to no band. It is bound once here,
    // outside the group builder, which runs twice.
    kwxBindModelEditorScroll(this, Core::kLevelSpec.id, [this](wxScrollEvent& e) { OnKwxslider2Scroll(e); });
    Bind(wxEVT_BUTTON, &TweakModuleSignalIO::OnSDoneClick, this, Core::kDoneId);
    Bind(wxEVT_CLOSE_WINDOW, &TweakModuleSignalIO::OnCloseWindow, this);
}

// The core comes first: it binds the record and may limit its values, and the controls then show
// the result.
void TweakModuleSignalIO::setStruct(SIGNALIO_SET* set, II_kwxcSignalIO* io)
{
    m_core.setStruct(set, io);
    showCore();
}

// Copies state from the core to the controls and never the other way, so it can follow any core
// call.
void TweakModuleSignalIO::showCore()
{
    kwxShowModelEditorSlider(m_level, m_core.level());
    for (int b = 0; b < Core::kBands; ++b) {
        Band& band = m_bands[b];
        // Skips a band whose controls have not been created.
        if (band.enable == nullptr)
            continue;
        band.enable->SetValue(m_core.enableChecked(b));
        const int selection = m_core.choiceSelection(b);
        // A type that has no entry in the list comes back as -1 and leaves the choice empty.
        band.choice->SetSelection(selection >= 0 ? selection : wxNOT_FOUND);
        // Kind and sliders follow the Enable box. The gain slider can also be off in a ticked band
        // when its type has no band gain.
        band.choice->Enable(m_core.choiceEnabled(b));
        for (int s = 0; s < Core::kBandSliders; ++s)
            kwxShowModelEditorSlider(band.sliders[s], m_core.bandSlider(b, static_cast<Core::BandSlider>(s)));
    }
}

// Needs no showCore(): the level affects neither the bands' values nor their enable states.
void TweakModuleSignalIO::OnKwxslider2Scroll(wxScrollEvent&)
{
    m_core.onLevel(m_level->getValue());
}

void TweakModuleSignalIO::OnSlider(wxScrollEvent& event)
{
    for (int b = 0; b < Core::kBands; ++b)
        for (int s = 0; s < Core::kBandSliders; ++s)
            if (event.GetEventObject() == m_bands[b].sliders[s]) {
                // The slider's position in the array gives both band and parameter;
                // m_bands[4].sliders[kQ], for example, is Q of the second output band.
                m_core.onBandSlider(b, static_cast<Core::BandSlider>(s), m_bands[b].sliders[s]->getValue());
                showCore();
                return;
            }
}

// Passes the new tick to the core, whose reload then enables or disables the band's other
// controls.
void TweakModuleSignalIO::OnCheckboxes(wxCommandEvent& event)
{
    for (int b = 0; b < Core::kBands; ++b)
        if (event.GetEventObject() == m_bands[b].enable) {
            m_core.onEnable(b, m_bands[b].enable->GetValue());
            showCore();
            return;
        }
}

void TweakModuleSignalIO::OnSChoices(wxCommandEvent& event)
{
    for (int b = 0; b < Core::kBands; ++b)
        if (event.GetEventObject() == m_bands[b].choice) {
            // An empty selection is -1, which the core rejects; the following showCore() then
            // shows the stored type again.
            m_core.onChoice(b, m_bands[b].choice->GetSelection());
            showCore();
            return;
        }
}

void TweakModuleSignalIO::OnSDoneClick(wxCommandEvent&)
{
    m_core.end(kwxEditorEnd::Done);
    // Ends the modal loop with result 0, so the dialog is meant to be run with ShowModal().
    EndModal(0);
}

void TweakModuleSignalIO::OnCloseWindow(wxCloseEvent& event)
{
    m_core.end(kwxEditorEnd::CloseBox);
    // Lets wxDialog's own close handling run; without it the close box would not close the window.
    event.Skip();
}
