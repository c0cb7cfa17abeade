/*
 * Builds the dialog around a kwxMultipleBodeModel and carries values between its controls and that
 * model, which does the computing. The add overloads store probes or simulator curves in the model
 * and list their names in the choices. The update button then gathers the controls into a
 * kwxBodeUpdateInputs, lets the model fill the graph and copies the resulting texts back. Sliders
 * are matched to their settings by position: sliders[k] belongs to the table entry
 * kwxBodeSliders[k]. Init has to run before Create, because later methods take a null pointer to
 * mean that a control has not been built.
 */
#include "kwxMultipleBodePresenter.h"

#include "kwxControlValue.h"
#include "kwxSlider.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Turns one table entry into a horizontal slider. The range is set before the initial value, and
// the height is measured last, once skin path, label and value format are in place, as these can
// change the best size.
kwxSlider* kwxBodeMakeSlider(wxWindow* parent, const kwxBodeSliderSpec& spec)
{
    auto* s = new kwxSlider(parent, spec.id, wxDefaultPosition, wxSize(spec.width, -1), wxNO_BORDER);
    s->setVertical(false);
    s->setLog(spec.taper);
    s->setType(1);
    s->setBitmapPath("skins");
    s->setLabel(wxString::FromUTF8(spec.label));
    s->setValuePrintf(wxString::FromUTF8(spec.format));
    s->setMax(spec.maximum);
    s->setMin(spec.minimum);
    s->setValue(spec.initial);
    // As tall as its images and label line want.
    const wxSize size(spec.width, std::max(16, s->getBestSizeNow().y));
    s->SetSize(size);
    s->SetMinSize(size);
    return s;
}

// Lets wxWidgets create the class by name, which needs the default constructor below.
wxIMPLEMENT_DYNAMIC_CLASS(kwxMultipleBodePresenter, wxDialog);

// Sliders, filter choices and check boxes have no entry here: moving them changes nothing until
// readInputs collects them at the next update.
wxBEGIN_EVENT_TABLE(kwxMultipleBodePresenter, wxDialog)
    EVT_CLOSE(kwxMultipleBodePresenter::OnCloseWindow)
    EVT_BUTTON(10004, kwxMultipleBodePresenter::OnButtonAnalyze)
    EVT_RADIOBOX(10011, kwxMultipleBodePresenter::OnRadioboxSelected)
    EVT_BUTTON(10031, kwxMultipleBodePresenter::OnButtonClick)
wxEND_EVENT_TABLE()

kwxMultipleBodePresenter::kwxMultipleBodePresenter()
{
    // First half of two-step construction: the control pointers are null until the caller runs
    // Create.
    Init();
}

kwxMultipleBodePresenter::kwxMultipleBodePresenter(wxWindow* parent, int id, const wxString& caption,
                                                   const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void kwxMultipleBodePresenter::Init()
{
    referenceChoice = testChoice = overlayChoice = nullptr;
    smoothBox = nullptr;
    updateButton = nullptr;
    modeBox = nullptr;
    notebook = nullptr;
    graph = nullptr;
    std::fill(std::begin(typeChoices), std::end(typeChoices), nullptr);
    std::fill(std::begin(integrateBoxes), std::end(integrateBoxes), nullptr);
    std::fill(std::begin(sliders), std::end(sliders), nullptr);
    totalGain = nullptr;
    oneShotText = arrayText = positionText = nullptr;
}

bool kwxMultipleBodePresenter::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                      const wxSize& size, long style)
{
    // Command events from the controls stop at this dialog instead of climbing on to its parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // Fits the dialog to its sizer and makes that the minimum size, so the size passed in gives
    // way to the fitted one. This has to follow CreateControls, which installs the sizer.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    // Centring comes after fitting, since it depends on the final size. It also overrides the
    // position passed in.
    Centre(wxBOTH);
    return true;
}

// Builds the page of one stage, 0 to 2. The two-column grid fills row by row, so the order of the
// Add calls decides the layout: type beside frequency, then the integrate box beside the coarse
// and fine gains.
wxPanel* kwxMultipleBodePresenter::filterPage(wxWindow* parent, int stage)
{
    auto* page = new wxPanel(parent, kwxBodeFilterPageIds[stage], wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    page->SetSizer(row);
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    row->Add(grid, 1, wxEXPAND | wxALL, 5);
    // Finds the table entry by control id and stores the new slider under the same index, which
    // CreateControls and readInputs rely on. The ids asked for below must be in kwxBodeSliders, as
    // the sizers take the result without a check.
    auto sliderOf = [&](int id) -> kwxSlider* {
        for (int k = 0; k < kwxBodeSliderCount; ++k)
            if (kwxBodeSliders[k].id == id) {
                sliders[k] = kwxBodeMakeSlider(page, kwxBodeSliders[k]);
                return sliders[k];
            }
        return nullptr;
    };
    auto* choice = new wxChoice(page, kwxBodeFilterChoiceIds[stage]);
    // The stages share one list of names and each page offers the first
    // kwxBodeFilterTypeCount(stage) of them, so a selection index stands for the same name on each
    // page that offers it.
    for (int t = 0; t < kwxBodeFilterTypeCount(stage); ++t)
        choice->Append(wxGetTranslation(kwxBodeFilterTypeNames[t]));
    choice->SetSelection(0);
    typeChoices[stage] = choice;
    // These three id lists are indexed by stage; stage 1, for example, takes 10020, 10033 and
    // 10022.
    static const int frequencyIds[3] = {10009, 10020, 10025};
    static const int coarseIds[3] = {10032, 10033, 10027};
    static const int fineIds[3] = {10010, 10022, 10034};
    grid->Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(sliderOf(frequencyIds[stage]), 0, wxALL, 3);
    auto* integrate = new wxCheckBox(page, kwxBodeIntegrateIds[stage], wxGetTranslation("Integrate!"));
    integrate->SetToolTip(wxGetTranslation(
        "Instead of overlaying as a separate curve, apply the filter as it would be in the program."));
    integrateBoxes[stage] = integrate;
    grid->Add(integrate, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    auto* gains = new wxBoxSizer(wxHORIZONTAL);
    gains->Add(sliderOf(coarseIds[stage]), 0, wxRIGHT, 8);
    gains->Add(sliderOf(fineIds[stage]), 0);
    grid->Add(gains, 0, wxALL, 3);
    if (stage == 0) {
        // The label starts with an explicit width because showTexts later replaces it with the
        // longer text that includes the dB value.
        totalGain = new wxStaticText(page, wxID_STATIC, wxGetTranslation("Total gain"), wxDefaultPosition,
                                     wxSize(130, -1));
        grid->Add(totalGain, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        auto* out = new wxBoxSizer(wxHORIZONTAL);
        out->Add(sliderOf(10016), 0, wxRIGHT, 8);
        out->Add(sliderOf(10007), 0);
        grid->Add(out, 0, wxALL, 3);
    } else if (stage == 1) {
        // An empty cell for the left column, so that the slider lands in the right column under
        // the others.
        grid->Add(5, 5);
        grid->Add(sliderOf(10035), 0, wxALL, 3);
    }
    return page;
}

void kwxMultipleBodePresenter::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* head = new wxBoxSizer(wxVERTICAL);
    top->Add(head, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // Two rows of four: three captions and the smoothing box first, then the three choices and the
    // button. Cells fill in the order of the Add calls, so each caption must keep the position of
    // its choice.
    auto* grid = new wxFlexGridSizer(2, 4, 0, 0);
    head->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("Reference point")), 0, wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("Probe 1 (program)")), 0, wxALL, 5);
    auto* simulatorLabel = new wxStaticText(this, wxID_STATIC, wxGetTranslation("Probe 2 (simulator)"));
    simulatorLabel->SetToolTip(wxGetTranslation("The probe as reported by the circuit simulator"));
    grid->Add(simulatorLabel, 0, wxALL, 5);
    smoothBox = new wxCheckBox(this, 10006, wxGetTranslation("Smooth display"));
    grid->Add(smoothBox, 0, wxALL, 5);
    referenceChoice = new wxChoice(this, 10001, wxDefaultPosition, wxSize(200, -1));
    testChoice = new wxChoice(this, 10005, wxDefaultPosition, wxSize(200, -1));
    overlayChoice = new wxChoice(this, 10002, wxDefaultPosition, wxSize(200, -1));
    updateButton = new wxButton(this, 10004, wxGetTranslation("Update display!"));
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.SetPointSize(9);
    bold.SetFamily(wxFONTFAMILY_SWISS);
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    updateButton->SetFont(bold);
    for (wxWindow* w : {static_cast<wxWindow*>(referenceChoice), static_cast<wxWindow*>(testChoice),
                        static_cast<wxWindow*>(overlayChoice), static_cast<wxWindow*>(updateButton)})
        grid->Add(w, 0, wxALL, 5);

    // The position in this array is the display mode itself. Index 2 is the one for which
    // setDisplayMode enables the notebook, so reordering the entries means changing that test too.
    const wxString modes[] = {wxGetTranslation("Probe 1 + Probe 2"), wxGetTranslation("Probe 1 / Probe 2"),
                              wxGetTranslation("Probe 2 / Probe 1 (Filter design)")};
    modeBox = new wxRadioBox(this, 10011, wxGetTranslation("Display mode"), wxDefaultPosition, wxDefaultSize, 3, modes,
                             1, wxRA_SPECIFY_ROWS);
    head->Add(modeBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* box = new wxStaticBox(this, wxID_ANY, wxGetTranslation("Error analysis and filter design"));
    auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    head->Add(boxSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    notebook = new wxNotebook(this, 10012);
    // The text is formatted before it is looked up, so a translation catalogue needs separate
    // entries for "Filter 1", "Filter 2" and "Filter 3". filterPage also fills sliders,
    // typeChoices and integrateBoxes, which the restoring loops further down depend on.
    for (int s = 0; s < 3; ++s)
        notebook->AddPage(filterPage(notebook, s), wxGetTranslation(wxString::Format("Filter %d", s + 1)));
    auto* oneShotPage = new wxPanel(notebook, 10014, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    auto* oneShotSizer = new wxBoxSizer(wxVERTICAL);
    oneShotPage->SetSizer(oneShotSizer);
    oneShotText = new wxTextCtrl(oneShotPage, 10015, wxString(), wxDefaultPosition, wxSize(500, -1),
                                 wxTE_MULTILINE | wxTE_READONLY | wxNO_BORDER);
    oneShotSizer->Add(oneShotText, 1, wxEXPAND | wxALL, 5);
    notebook->AddPage(oneShotPage, wxGetTranslation("One-shot C++ code..."));
    auto* arrayPage = new wxPanel(notebook, 10028, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* arrayRow = new wxBoxSizer(wxHORIZONTAL);
    arrayPage->SetSizer(arrayRow);
    arrayText = new wxTextCtrl(arrayPage, 10029, wxString(), wxDefaultPosition, wxSize(400, -1),
                               wxTE_MULTILINE | wxTE_READONLY | wxNO_BORDER);
    arrayRow->Add(arrayText, 0, wxEXPAND | wxALL, 5);
    auto* enterGrid = new wxFlexGridSizer(0, 2, 0, 0);
    arrayRow->Add(enterGrid, 0, wxALL, 5);
    enterGrid->Add(new wxStaticText(arrayPage, wxID_STATIC, wxGetTranslation("Array position")), 0, wxALL, 5);
    enterGrid->Add(5, 5);
    positionText = new wxTextCtrl(arrayPage, 10030, wxString());
    positionText->SetToolTip(wxGetTranslation("For example 0.25, 0.75 etc..."));
    enterGrid->Add(positionText, 0, wxALL, 5);
    enterGrid->Add(new wxButton(arrayPage, 10031, wxGetTranslation("Enter")), 0, wxALL, 5);
    notebook->AddPage(arrayPage, wxGetTranslation("Dynamic array C++ code..."));
    boxSizer->Add(notebook, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    graph = new kwxGraph(this, KWX_BODE_GRAPH_ID, wxDefaultPosition, wxSize(800, 400), wxNO_BORDER);
    graph->alinearityX[0] = 8.0f;
    graph->alinearityY[0] = -1.0f;
    graph->templateDirty = true;
    graph->setType(0);
    graph->setBitmapPath("skins");
    top->Add(graph, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // The remembered settings over the defaults.
    smoothBox->SetValue(g_smoothProbe);
    // Needs modeBox and notebook to exist already, because it sets the selection of the one and
    // enables or disables the other.
    setDisplayMode(g_iDisplayMode);
    const kwxBodeFilterControls remembered = kwxBodeRememberedControls();
    for (int k = 0; k < kwxBodeSliderCount; ++k)
        if (sliders[k] != nullptr) {
            // kwxBodeSliderField is also used to write through its result in readInputs, so the
            // const remembered values are copied before a field is picked out.
            kwxBodeFilterControls c = remembered;
            sliders[k]->setValue(kwxBodeSliderField(c, kwxBodeSliders[k]));
        }
    for (int s = 0; s < 3; ++s) {
        const int t = remembered.type[s];
        // A remembered type that the page does not offer falls back to entry 0. With 4 entries,
        // for example, 3 is kept while 4 and -1 become 0.
        typeChoices[s]->SetSelection(t >= 0 && t < static_cast<int>(typeChoices[s]->GetCount()) ? t : 0);
    }
    updateButton->Enable(model.canUpdate());
}

// Keeps radio box, remembered mode and notebook in step. The graph is not redrawn here; a new mode
// takes effect at the next update.
void kwxMultipleBodePresenter::setDisplayMode(int mode)
{
    // Anything outside 0 to 2 becomes 0, so -1 and 3 both select the first mode, and the corrected
    // value is what gets remembered.
    if (mode < 0 || mode > 2)
        mode = 0;
    // SetSelection sends no event, so calling this from OnRadioboxSelected does not loop back into
    // the handler.
    if (modeBox != nullptr)
        modeBox->SetSelection(mode);
    g_iDisplayMode = mode;
    if (notebook != nullptr)
        notebook->Enable(mode == 2);
}

// Call this after Create: before that the record reaches the model, but its name is not put into
// the choices later.
void kwxMultipleBodePresenter::add(const double* samples, int count, float sampleRate, const wxString& name,
                                   const wxString& unit, float upperFrequency)
{
    model.add(samples, count, sampleRate, name, unit, upperFrequency);
    const int entries = static_cast<int>(model.records.size());
    // One test covers both choices, since CreateControls makes them together. Their indices are
    // passed on as record indices, so names must be appended in the order of the records.
    if (referenceChoice != nullptr) {
        referenceChoice->Append(name);
        testChoice->Append(name);
        // The remembered index is tried again after each add, because it may name a record that
        // arrives later. With g_iDefaultRef at 1, the first record gives -1 (no selection) and the
        // second selects entry 1.
        referenceChoice->SetSelection(kwxMultipleBodeModel::selectionFor(g_iDefaultRef, entries));
        testChoice->SetSelection(kwxMultipleBodeModel::selectionFor(g_iDefaultTest, entries));
    }
    if (updateButton != nullptr)
        updateButton->Enable(model.canUpdate());
}

void kwxMultipleBodePresenter::add(const float* samples, int count, float sampleRate, const wxString& name,
                                   const wxString& unit, float upperFrequency)
{
    // A null pointer or a count of zero or less gives an empty vector, so no pointer arithmetic is
    // done on such input. The samples are widened to double and go through the other overload,
    // which also updates the choices.
    std::vector<double> d(samples != nullptr && count > 0 ? samples : nullptr,
                          samples != nullptr && count > 0 ? samples + count : nullptr);
    add(d.data(), static_cast<int>(d.size()), sampleRate, name, unit, upperFrequency);
}

void kwxMultipleBodePresenter::add(const wxString& path)
{
    // A single file can bring several curves or none, so the old size marks where the new ones
    // begin. If 3 were there and 2 are added, the loop appends entries 3 and 4.
    const int before = static_cast<int>(model.overlays.size());
    model.add(path);
    if (overlayChoice == nullptr)
        return;
    for (int k = before; k < static_cast<int>(model.overlays.size()); ++k)
        overlayChoice->Append(model.overlays[static_cast<std::size_t>(k)]->name);
    // Selects against all the curves, old and new, so the choice is set again even when the file
    // added nothing.
    overlayChoice->SetSelection(
        kwxMultipleBodeModel::selectionFor(g_iDefaultOverlay, static_cast<int>(model.overlays.size())));
}

void kwxMultipleBodePresenter::deleteprobes()
{
    model.deleteprobes();
    if (updateButton != nullptr)
        updateButton->Enable(false);
}

// Takes a snapshot of the controls without changing dialog or model. A missing choice reads as -1,
// the same value wxChoice gives when nothing is selected.
kwxBodeUpdateInputs kwxMultipleBodePresenter::readInputs() const
{
    kwxBodeUpdateInputs in;
    in.reference = referenceChoice != nullptr ? referenceChoice->GetSelection() : -1;
    in.test = testChoice != nullptr ? testChoice->GetSelection() : -1;
    in.overlay = overlayChoice != nullptr ? overlayChoice->GetSelection() : -1;
    in.smooth = smoothBox != nullptr && smoothBox->GetValue();
    in.displayMode = modeBox != nullptr ? modeBox->GetSelection() : g_iDisplayMode;
    // The field function returns a reference, so the slider value is written straight into the
    // matching member. Where a slider is missing, the default stays, such as 1000 for a frequency.
    for (int k = 0; k < kwxBodeSliderCount; ++k)
        if (sliders[k] != nullptr)
            kwxBodeSliderField(in.filters, kwxBodeSliders[k]) = sliders[k]->getValue();
    for (int s = 0; s < 3; ++s) {
        // An empty selection is -1, which is raised to 0 so that the model receives a type index
        // that is not negative.
        in.filters.type[s] = typeChoices[s] != nullptr ? std::max(0, typeChoices[s]->GetSelection()) : 0;
        in.filters.integrate[s] = integrateBoxes[s] != nullptr && integrateBoxes[s]->GetValue();
    }
    return in;
}

void kwxMultipleBodePresenter::showTexts()
{
    // Until the model has produced a gain text, the plain "Total gain" caption stays in place.
    if (totalGain != nullptr && !model.totalGainText.empty())
        totalGain->SetLabel(model.totalGainText);
    // ChangeValue, unlike SetValue, sends no text event when the program fills the control.
    if (oneShotText != nullptr)
        oneShotText->ChangeValue(model.oneShotCode);
    if (arrayText != nullptr)
        arrayText->ChangeValue(model.arrayCode);
}

bool kwxMultipleBodePresenter::updateBode()
{
    if (graph == nullptr)
        return false;
    // The texts are copied whether or not the curves could be drawn, while the repaint is
    // requested on success alone, because a failed update leaves the graph as it was.
    const bool drawn = model.updateBode(*graph, readInputs());
    showTexts();
    if (drawn)
        graph->refresh(REFRESH_LATER);
    return drawn;
}

void kwxMultipleBodePresenter::OnButtonAnalyze(wxCommandEvent&)
{
    updateBode();
}

void kwxMultipleBodePresenter::OnRadioboxSelected(wxCommandEvent&)
{
    setDisplayMode(modeBox->GetSelection());
}

void kwxMultipleBodePresenter::OnButtonClick(wxCommandEvent&)
{
    // The record takes the values of the last update, as the stages were drawn.
    model.saveFilterParameters(positionText != nullptr ? positionText->GetValue() : wxString());
    // The model keeps its results as strings of its own, so they have to be copied into the
    // controls again after a change.
    showTexts();
}

void kwxMultipleBodePresenter::OnCloseWindow(wxCloseEvent&)
{
    // Probes are dropped on closing, in the modal and the modeless case alike, so a dialog that is
    // shown again needs new ones.
    deleteprobes();
    // EndModal is valid only while ShowModal is running; it makes that call return 0. A modeless
    // dialog is hidden rather than destroyed, so the object lives on and destroying it is left to
    // its owner.
    if (IsModal())
        EndModal(0);
    else
        Hide();
}
