/*
 * Lays out the tube-stage dialog and passes values between its controls and the editor core, which
 * holds the state and the rules. A handler hands the control's value to m_core and then shows
 * again what that value can have changed: nothing, the two captions, one or two sliders, or
 * everything through setStruct(). Create() must come first, then the setStruct() that takes a
 * record, which loads the core before the controls read from it. Done tells the core before it
 * ends the modal loop.
 */
#include "TweakModuleTubeV2.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Tubeinternalproperties.h"
#include "kwxModelEditorWidgets.h"
#include "kwxSlider.h"
#include "kwxStaticBitmap.h"
#include "tweakModuleDialog.h"

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleTubeV2, wxDialog);

TweakModuleTubeV2::TweakModuleTubeV2() = default;

TweakModuleTubeV2::TweakModuleTubeV2(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModuleTubeV2::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    // Null pointers stand for controls that do not exist yet. setStruct() tests m_apply for this,
    // so it has to be null until CreateControls() has run.
    m_template = nullptr;
    m_onlyInternals = nullptr;
    m_character = nullptr;
    m_plateFollower = m_pushPull = m_singleEnded = nullptr;
    for (auto*& s : m_sliders)
        s = nullptr;
    m_bypass = m_forceBias = m_disable = nullptr;
    m_picture = nullptr;
    m_bypassText = m_millerText = nullptr;
    m_apply = nullptr;
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void TweakModuleTubeV2::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALL, 5);
    auto* left = new wxBoxSizer(wxVERTICAL);
    row->Add(left, 0, wxALL, 5);
    auto* right = new wxBoxSizer(wxVERTICAL);
    row->Add(right, 0, wxEXPAND | wxALL, 5);

    // The same index picks the spec and the place in m_sliders, so a widget can later be matched
    // with the core's slider of that number. The dialog is the parent in every case; the sizer
    // only decides the position.
    auto addSlider = [this](wxSizer* to, Core::Slider s, int width) {
        m_sliders[s] = kwxMakeModelEditorSlider(this, Core::kSliderSpecs[s], wxSize(width, 16), 1);
        to->Add(m_sliders[s], 0, wxALIGN_LEFT | wxALL, 5);
    };

    // Tube selection.
    auto* selection = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Tube selection"));
    left->Add(selection, 0, wxEXPAND | wxALL, 5);
    // Two columns, filled pair by pair: caption and tube choice, check box and Edit button,
    // caption and character choice. The order of the Add() calls is the layout.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    selection->Add(grid, 0, wxALL, 0);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("Tube type")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    m_template = new wxChoice(this, Core::kTemplateId, wxDefaultPosition, wxSize(220, -1));
    grid->Add(m_template, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_onlyInternals = new wxCheckBox(this, Core::kOnlyInternalsId, wxGetTranslation("Only load internals"));
    // SetValue() sends no event, so the core does not hear of this tick. Its own starting value
    // has to be the same, or the first template would load differently from what the box shows.
    m_onlyInternals->SetValue(true);
    m_onlyInternals->SetToolTip(wxGetTranslation(Core::kOnlyInternalsTooltip));
    grid->Add(m_onlyInternals, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxButton(this, Core::kEditInternalsId, wxGetTranslation("Edit internals...")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("Character")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    wxArrayString characters;
    for (const char* name : Core::kCharacterNames)
        characters.Add(wxGetTranslation(name));
    m_character = new wxChoice(this, Core::kCharacterId, wxDefaultPosition, wxSize(220, -1), characters);
    m_character->SetToolTip(wxGetTranslation(
        "The character shapes only the distorted part of the sound (little effect at low volume).\n"
        "It follows from the tube's internal capacitances acting as filters;\n"
        "some settings hold non-physical filters."));
    grid->Add(m_character, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Schematic details.
    auto* details = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Schematic details"));
    left->Add(details, 0, wxEXPAND | wxALL, 5);
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    details->Add(radios, 0, wxALL, 0);
    // wxRB_GROUP opens the group, and the two buttons created next join it. A radio button created
    // between them would become part of the same choice.
    m_plateFollower = new wxRadioButton(this, Core::kPlateFollowerId, wxGetTranslation("Plate follower"),
                                        wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pushPull = new wxRadioButton(this, Core::kPushPullId, wxGetTranslation("Push-Pull"));
    m_singleEnded = new wxRadioButton(this, Core::kSingleEndedId, wxGetTranslation("Single ended"));
    for (wxRadioButton* r : {m_plateFollower, m_pushPull, m_singleEnded})
        radios->Add(r, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    addSlider(details, Core::kVpp, 200);
    addSlider(details, Core::kPlateLoad, 250);
    addSlider(details, Core::kAttenuation, 250);
    addSlider(details, Core::kPlateGridFeedback, 200);
    addSlider(details, Core::kCathodeResistor, 250);
    auto* bypassRow = new wxBoxSizer(wxHORIZONTAL);
    details->Add(bypassRow, 0, wxALL, 0);
    m_bypass = new wxCheckBox(this, Core::kBypassId, wxEmptyString);
    bypassRow->Add(m_bypass, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    addSlider(bypassRow, Core::kCathodeCapacitor, 235);
    addSlider(details, Core::kGridResistor, 250);
    addSlider(details, Core::kCouplingFrequency, 250);
    addSlider(details, Core::kClass, 250);
    auto* forceRow = new wxBoxSizer(wxHORIZONTAL);
    details->Add(forceRow, 0, wxALL, 0);
    m_forceBias = new wxCheckBox(this, Core::kForceBiasId, wxEmptyString);
    forceRow->Add(m_forceBias, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    addSlider(forceRow, Core::kBiasVolt, 235);
    auto* tools = new wxGridSizer(2, 2, 0, 0);
    details->Add(tools, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    const std::pair<int, const char*> buttons[] = {{Core::kSineWaveId, "Sine wave..."},
                                                   {Core::kTransientId, "Transient..."},
                                                   {Core::kTransferId, "Transfer..."},
                                                   {Core::kBodeId, "Bode..."}};
    for (const auto& [id, text] : buttons)
        tools->Add(new wxButton(this, id, wxGetTranslation(text)), 0, wxEXPAND | wxALL, 5);

    // Non-physical tweaks.
    auto* tweaks = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Non-physical tweaks"));
    right->Add(tweaks, 0, wxEXPAND | wxALL, 5);
    addSlider(tweaks, Core::kClipLimit, 200);
    for (Core::Slider s : {Core::kClipSoftness, Core::kDynamicBias, Core::kBiasShift, Core::kTrebleBoost,
                           Core::kBiasAdjust, Core::kExtraHeadroom})
        addSlider(tweaks, s, 250);
    m_picture = new kwxStaticBitmap(this, Core::kPictureId, wxDefaultPosition, wxSize(200, 200), wxNO_BORDER);
    m_picture->setHSLModifiers(wxEmptyString);
    m_picture->setBitmapFile("skins/tube_config_pf.jpg");
    // Remembers what is on show, so that setStruct() loads a picture only when the core names
    // another one. A first record with configuration 0 keeps this one.
    m_shownPicture = "skins/tube_config_pf.jpg";
    right->Add(m_picture, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_bypassText = new wxStaticText(this, wxID_STATIC, "...");
    right->Add(m_bypassText, 0, wxALIGN_LEFT | wxALL, 5);
    m_millerText = new wxStaticText(this, wxID_STATIC, "...");
    right->Add(m_millerText, 0, wxALIGN_LEFT | wxALL, 5);
    right->AddStretchSpacer(1);
    auto* foot = new wxBoxSizer(wxHORIZONTAL);
    right->Add(foot, 0, wxALIGN_RIGHT | wxALL, 5);
    m_apply = new wxButton(this, Core::kApplyId, wxGetTranslation("Apply"));
    foot->Add(m_apply, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    foot->Add(new wxButton(this, Core::kDoneId, wxGetTranslation("Done")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_disable = new wxCheckBox(this, Core::kDisableId, wxGetTranslation("Disable circuit"), wxDefaultPosition,
                               wxDefaultSize, wxALIGN_RIGHT);
    m_disable->SetToolTip(wxGetTranslation(Core::kDisableTooltip));
    foot->Add(m_disable, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    Bind(wxEVT_CLOSE_WINDOW, &TweakModuleTubeV2::OnCloseWindow, this);
    // Command events travel from a control up to the dialog, so binding by identifier here is
    // enough; the controls need no handlers of their own.
    Bind(wxEVT_CHOICE, &TweakModuleTubeV2::OnChoiceTemplateSelected, this, Core::kTemplateId);
    Bind(wxEVT_CHOICE, &TweakModuleTubeV2::OnChoiceCharacter, this, Core::kCharacterId);
    Bind(wxEVT_CHECKBOX, &TweakModuleTubeV2::OnCheckOnlyInternals, this, Core::kOnlyInternalsId);
    Bind(wxEVT_BUTTON, &TweakModuleTubeV2::OnSTubePropertiesClick, this, Core::kEditInternalsId);
    Bind(wxEVT_RADIOBUTTON, &TweakModuleTubeV2::OnRadiobuttonPlate, this, Core::kPlateFollowerId);
    Bind(wxEVT_RADIOBUTTON, &TweakModuleTubeV2::OnRadiobuttonPush, this, Core::kPushPullId);
    Bind(wxEVT_RADIOBUTTON, &TweakModuleTubeV2::OnRadiobuttonSingle, this, Core::kSingleEndedId);
    // An identifier does not settle which slider moved: Cathode resistor and Bias Volt both carry
    // 10005. All bindings therefore lead to OnSlider(), which compares the event's object with the
    // widgets.
    for (const kwxEditorSliderSpec& spec : Core::kSliderSpecs)
        kwxBindModelEditorScroll(this, spec.id, [this](wxScrollEvent& e) { OnSlider(e); });
    Bind(wxEVT_CHECKBOX, &TweakModuleTubeV2::OnCheckboxUnbypassedClick, this, Core::kBypassId);
    Bind(wxEVT_CHECKBOX, &TweakModuleTubeV2::OnCheckboxForceBiasVoltClick, this, Core::kForceBiasId);
    Bind(wxEVT_BUTTON, &TweakModuleTubeV2::OnButtonOscilloscopeClick, this, Core::kSineWaveId);
    Bind(wxEVT_BUTTON, &TweakModuleTubeV2::OnButtonTransientClick, this, Core::kTransientId);
    Bind(wxEVT_BUTTON, &TweakModuleTubeV2::OnButtonTransferClick, this, Core::kTransferId);
    Bind(wxEVT_BUTTON, &TweakModuleTubeV2::OnButton2Click, this, Core::kBodeId);
    Bind(wxEVT_BUTTON, &TweakModuleTubeV2::OnSApplyClick, this, Core::kApplyId);
    Bind(wxEVT_BUTTON, &TweakModuleTubeV2::OnSDoneClick, this, Core::kDoneId);
    Bind(wxEVT_CHECKBOX, &TweakModuleTubeV2::OnCheckboxDisableClick, this, Core::kDisableId);
}

void TweakModuleTubeV2::setStruct(TUBE_SET* record, II_miscCoreAccess* core, II_kwxcTube* stage, int count,
                                  int argument)
{
    // In this class m_core is the editor core; the module access, which the core itself keeps
    // under the name m_core, is m_module here. The core has to take the record first, because the
    // setStruct() without arguments only reads the core.
    m_module = core;
    m_core.setStruct(record, core, stage, count, argument);
    setStruct();
}

void TweakModuleTubeV2::setStruct()
{
    if (m_apply == nullptr)
        return;
    // From here on, values go only from the core to the controls. SetValue() and SetSelection()
    // send no command events in wxWidgets, so the handlers can call this method without being
    // called again by it.
    m_apply->Enable(m_core.applyEnabled());

    // The configuration picture, framed when there is one.
    if (m_core.picture() != m_shownPicture) {
        // The old bitmap goes before the new name is stored. An empty name, as for a configuration
        // without a picture, resets the widget. The frame is drawn into the loaded bitmap itself,
        // hence the const_cast, and only if it is wider than one pixel. Update() then paints at
        // once instead of waiting for the event loop.
        m_picture->deleteBitmap();
        m_shownPicture = m_core.picture();
        if (!m_shownPicture.empty())
            m_picture->setBitmapFile(wxString::FromUTF8(m_shownPicture));
        else
            m_picture->reset();
        if (auto* shown = const_cast<kwxBitmap*>(m_picture->getBitmap()); shown != nullptr && shown->GetWidth() > 1)
            shown->drawFrame(*wxBLACK);
        m_picture->Refresh(false);
        m_picture->Update();
    }
    m_disable->SetValue(m_core.disableChecked());
    m_forceBias->Enable(m_core.forceBiasEnabled());
    m_forceBias->SetValue(m_core.forceBiasChecked());
    m_plateFollower->Enable(m_core.plateFollowerEnabled());
    m_pushPull->Enable(m_core.pentodeRadiosEnabled());
    m_singleEnded->Enable(m_core.pentodeRadiosEnabled());
    // Setting one button of the group clears the other two, so no SetValue(false) is needed. If
    // the core selects none of the three, the group stays as it was.
    if (m_core.plateFollowerSelected())
        m_plateFollower->SetValue(true);
    else if (m_core.pushPullSelected())
        m_pushPull->SetValue(true);
    else if (m_core.singleEndedSelected())
        m_singleEnded->SetValue(true);
    m_bypass->SetValue(m_core.bypassChecked());

    // The feedback slider goes for good unless the caller asked for it.
    if (!m_core.feedbackSliderShown() && m_sliders[Core::kPlateGridFeedback] != nullptr) {
        // Destroy() ends the widget's life, so the pointer has to become null: OnSlider() and this
        // test go by it. A later record cannot bring the slider back.
        m_sliders[Core::kPlateGridFeedback]->Destroy();
        m_sliders[Core::kPlateGridFeedback] = nullptr;
    }
    for (int s = 0; s < Core::kSliderCount; ++s)
        kwxShowModelEditorSlider(m_sliders[s], m_core.slider(static_cast<Core::Slider>(s)));
    // A character below 0 or from kCharacters upwards shows as no selection instead of being
    // passed to the control as an index.
    m_character->SetSelection(m_core.character() >= 0 && m_core.character() < Core::kCharacters ? m_core.character()
                                                                                                 : wxNOT_FOUND);
    showCaptions();

    // The list is rebuilt each time because the core offers only tube types of the present stage's
    // kind. Entries must stay in the core's order: OnChoiceTemplateSelected() passes on the
    // position, not the tube number stored with the entry. A sorted control would load the wrong
    // template.
    m_template->Clear();
    for (const Core::TemplateEntry& t : m_core.templates())
        m_template->Append(wxString::FromUTF8(t.name), reinterpret_cast<void*>(static_cast<intptr_t>(t.number)));
    if (m_core.templateSelection() >= 0)
        m_template->SetSelection(m_core.templateSelection());

    // Captions may have grown and the feedback slider may be gone, so the minimum size is worked
    // out again before the layout.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Layout();
}

bool TweakModuleTubeV2::assimilateStruct()
{
    return m_core.assimilateStruct();
}

void TweakModuleTubeV2::showCaptions()
{
    m_bypassText->SetLabel(wxString::FromUTF8(m_core.bypassText()));
    m_bypassText->Enable(m_core.bypassTextEnabled());
    m_millerText->SetLabel(wxString::FromUTF8(m_core.millerText()));
    m_millerText->Enable(m_core.millerTextEnabled());
}

void TweakModuleTubeV2::sayBypassFreq(bool valid)
{
    m_core.sayBypassFreq(valid);
    showCaptions();
}

void TweakModuleTubeV2::sayMillerFreq(bool valid)
{
    m_core.sayMillerFreq(valid);
    showCaptions();
}

void TweakModuleTubeV2::OnCloseWindow(wxCloseEvent& event)
{
    // The core copies the character into the record only for Done, so closing by the box does not
    // make that copy. Skip() lets wxDialog's own close handling run as well.
    m_core.end(kwxEditorEnd::CloseBox);
    event.Skip();
}

void TweakModuleTubeV2::OnChoiceTemplateSelected(wxCommandEvent&)
{
    // A template can replace the whole record, so every control is shown again, not just the tube
    // type.
    m_core.onTemplate(m_template->GetSelection());
    setStruct();
}

void TweakModuleTubeV2::OnChoiceCharacter(wxCommandEvent&)
{
    m_core.onCharacter(m_character->GetSelection());
}

void TweakModuleTubeV2::OnCheckOnlyInternals(wxCommandEvent&)
{
    m_core.onOnlyInternals(m_onlyInternals->GetValue());
}

void TweakModuleTubeV2::OnSTubePropertiesClick(wxCommandEvent&)
{
    {
        Tubeinternalproperties page(this, TweakModuleTubeV2Core::kInternalsPageId,
                                    wxGetTranslation("Tube internal properties"), wxDefaultPosition, wxSize(400, 300),
                                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
        // The page edits the same record as this dialog. The change count is taken before the
        // modal loop and compared after it: if it moved, the method returns without touching the
        // core, whose stage pointer is no longer valid. The inner block destroys the page before
        // the captions are refreshed.
        page.setStruct(m_core.record());
        const int changes = kwxTweakModuleChanges();
        page.ShowModal();
        if (kwxTweakModuleChanges() != changes)
            return; // the stage is gone
    }
    m_core.afterInternals();
    showCaptions();
}

void TweakModuleTubeV2::OnRadiobuttonPlate(wxCommandEvent&)
{
    // The configuration decides the picture and which sliders are enabled, and the two pentode
    // buttons may also rescale the plate load. A full refresh covers all of this.
    m_core.onPlateFollower();
    setStruct();
}

void TweakModuleTubeV2::OnRadiobuttonPush(wxCommandEvent&)
{
    m_core.onPushPull();
    setStruct();
}

void TweakModuleTubeV2::OnRadiobuttonSingle(wxCommandEvent&)
{
    m_core.onSingleEnded();
    setStruct();
}

void TweakModuleTubeV2::OnSlider(wxScrollEvent& event)
{
    // The null test passes over the removed feedback slider. The value is read from the widget,
    // and the captions follow because several sliders make them out of date, such as the grid
    // resistor for the Miller frequency.
    for (int s = 0; s < Core::kSliderCount; ++s)
        if (m_sliders[s] != nullptr && event.GetEventObject() == m_sliders[s]) {
            m_core.onSlider(static_cast<Core::Slider>(s), m_sliders[s]->getValue());
            showCaptions();
            return;
        }
}

void TweakModuleTubeV2::OnCheckboxUnbypassedClick(wxCommandEvent&)
{
    // Of the sliders, only these two have an enabled state that depends on the bypass, so the rest
    // need no refresh.
    m_core.onBypass(m_bypass->GetValue());
    kwxShowModelEditorSlider(m_sliders[Core::kCathodeCapacitor], m_core.slider(Core::kCathodeCapacitor));
    kwxShowModelEditorSlider(m_sliders[Core::kTrebleBoost], m_core.slider(Core::kTrebleBoost));
    showCaptions();
}

void TweakModuleTubeV2::OnCheckboxForceBiasVoltClick(wxCommandEvent&)
{
    m_core.onForceBias(m_forceBias->GetValue());
    // Bias Volt is the one slider that forcing the bias enables or disables.
    kwxShowModelEditorSlider(m_sliders[Core::kBiasVolt], m_core.slider(Core::kBiasVolt));
}

void TweakModuleTubeV2::OnSApplyClick(wxCommandEvent&)
{
    // The shown character is passed on first, because apply() copies the core's character into the
    // record before it sets up the stage.
    m_core.onCharacter(m_character->GetSelection());
    m_core.apply();
    showCaptions();
}

void TweakModuleTubeV2::OnSDoneClick(wxCommandEvent&)
{
    // The selection has to reach the core before end(), which writes the character to the record
    // for Done. EndModal() comes last, as the caller goes on once the modal loop ends.
    m_core.onCharacter(m_character->GetSelection());
    m_core.end(kwxEditorEnd::Done);
    EndModal(0);
}

void TweakModuleTubeV2::OnCheckboxDisableClick(wxCommandEvent&)
{
    // Nothing else is refreshed: neither the sliders' enabled states nor the captions depend on
    // this flag.
    m_core.onDisable(m_disable->GetValue());
}
