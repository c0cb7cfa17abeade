/*
 * Builds a dialog that edits a set of shared options through the engine passed to setPlugin.
 * Values travel from the file into the m_i and m_b members, and refreshControls copies those to
 * the controls. A click handler changes its member and calls refreshControls again, so enabling
 * rules live in one place. "Done" runs assimilateOptions, which writes the whole set of keys and
 * reports the outcome in a message box. The controls must exist before setPlugin is called with an
 * engine, since it ends by filling them.
 */
#include "kvnoptions.h"

#include "II_miscNativeAccess.h"
#include "kwxDirectories.h"
#include "kwxMessage.h"
#include "kwxModulePanel.h"
#include "kwxSlider.h"
#include "kwxTextFile.h"
#include "kwxcGenericNative.h"
#include "ulxLog.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// These texts are also the lookup keys for translation, line breaks included, so rewording one
// loses its translation until the catalogue is changed too.
const char* const kOverrideTip = "Override the window management for this plug-in. (These are\n"
                                 "advanced options and may not produce the expected results.\n"
                                 "After changing an option you should restart the host.)";
const char* const kStandardTip = "Standard window management. Newer plug-in hosts or possibly Mac OS X for Intel.";
const char* const kLegacyTip = "Older window managament. PPC or possibly older plug-in hosts.";
const char* const kSyncTip = "Try this option if the GUI is not positioned with the host plug-in window.";
const char* const kOnTopTip = "Make the plug-in window \"On Top\". Will also force child windows to be on top.\n"
                              "Use this option if certain windows are hidden behind the plug-in GUI.";
const char* const kRestartNote = "The changes will take place the\nnext time you restart the host.";
const wxColour kNoteRed(90, 29, 30);

// Turns UTF-8 source text into its translation. A text the catalogues lack comes back unchanged,
// so the English wording is the fallback.
wxString tr(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

// Gives the spelling used for the options that setPlugin reads with getPrefBool. "enable
// automation" does not go through here, because it is read as a number and "true" would not count
// as on.
wxString boolText(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// Run-time creation uses the default constructor, which makes an object without a window. Create
// has to follow before any method that touches the controls.
wxIMPLEMENT_DYNAMIC_CLASS(Kvnoptions, wxDialog);

// The module height slider has no entry here: its value is fetched when "Auto stretch height" is
// clicked and when the options are saved. A new option needs an entry and a handler that updates
// its member, or a click would not reach the saved value.
wxBEGIN_EVENT_TABLE(Kvnoptions, wxDialog)
    EVT_CLOSE(Kvnoptions::OnCloseWindow)
    EVT_CHECKBOX(Kvnoptions::ID_AUTO_STRETCH, Kvnoptions::OnSAutoStretchClick)
    EVT_CHECKBOX(Kvnoptions::ID_ENABLE_AUTOMATION, Kvnoptions::OnSEnableAutomationClick)
    EVT_CHECKBOX(Kvnoptions::ID_LOGFILE, Kvnoptions::OnCheckboxLogfile)
    EVT_CHECKBOX(Kvnoptions::ID_AUTO_SELECT_CAB, Kvnoptions::OnCheckboxAutoSelectCab)
    EVT_CHECKBOX(Kvnoptions::ID_EXPERT, Kvnoptions::OnCheckbox9Click)
    EVT_CHECKBOX(Kvnoptions::ID_AU_OVERRIDE, Kvnoptions::OnSMacAuOverrideClick)
    EVT_CHECKBOX(Kvnoptions::ID_AU_EM_MOVE, Kvnoptions::OnCheckboxAUEmMove)
    EVT_CHECKBOX(Kvnoptions::ID_AU_STAY_ON_TOP, Kvnoptions::OnCheckboxAUStayOnTop)
    EVT_CHECKBOX(Kvnoptions::ID_VST_OVERRIDE, Kvnoptions::OnSMacVstOverrideClick)
    EVT_CHECKBOX(Kvnoptions::ID_VST_EM_MOVE, Kvnoptions::OnCheckboxVSTEmMove)
    EVT_CHECKBOX(Kvnoptions::ID_VST_STAY_ON_TOP, Kvnoptions::OnCheckboxVSTStayOnTop)
    EVT_CHECKBOX(Kvnoptions::ID_OLD_VSTHOST_MOUSE, Kvnoptions::OnSMacOldVsthostMouseClick)
    EVT_RADIOBUTTON(Kvnoptions::ID_REALTIME, Kvnoptions::OnRadiobuttonRealtime)
    EVT_RADIOBUTTON(Kvnoptions::ID_MIXDOWN, Kvnoptions::OnRadiobuttonMixdown)
    EVT_RADIOBUTTON(Kvnoptions::ID_AU_STANDARD, Kvnoptions::OnRadiobuttonAUStandard)
    EVT_RADIOBUTTON(Kvnoptions::ID_AU_LEGACY, Kvnoptions::OnRadiobuttonAULegacy)
    EVT_RADIOBUTTON(Kvnoptions::ID_VST_STANDARD, Kvnoptions::OnRadiobuttonVSTStandard)
    EVT_RADIOBUTTON(Kvnoptions::ID_VST_LEGACY, Kvnoptions::OnRadiobuttonVSTLegacy)
    EVT_BUTTON(Kvnoptions::ID_DONE, Kvnoptions::OnCCancelClick)
wxEND_EVENT_TABLE()

Kvnoptions::Kvnoptions()
{
    Init();
}

Kvnoptions::Kvnoptions(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

Kvnoptions::~Kvnoptions() = default;

// Clears only the control pointers; the engine pointer and the option values have initialisers in
// the class. The pointers stay null until CreateControls runs, so refreshControls must not be
// called before that.
void Kvnoptions::Init()
{
    m_pAutoStretch = nullptr;
    m_pModuleHeight = nullptr;
    m_pEnableAutomation = nullptr;
    m_pLogfile = nullptr;
    m_pAutoSelectCab = nullptr;
    m_pRealtime = nullptr;
    m_pMixdown = nullptr;
    m_pExpert = nullptr;
    m_pExpertPanel = nullptr;
    m_pAuOverride = nullptr;
    m_pAuStandard = nullptr;
    m_pAuLegacy = nullptr;
    m_pAuEmMove = nullptr;
    m_pAuStayOnTop = nullptr;
    m_pVstOverride = nullptr;
    m_pVstStandard = nullptr;
    m_pVstLegacy = nullptr;
    m_pVstEmMove = nullptr;
    m_pVstStayOnTop = nullptr;
    m_pOldVstHostMouse = nullptr;
}

bool Kvnoptions::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style)
{
    // Stops command events that the dialog leaves unhandled from travelling on to the parent
    // window, whose own controls might use the same IDs.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    // Fits the dialog to its contents and makes that its minimum size. The expert panel is already
    // hidden and sizers skip hidden windows, so the minimum is the collapsed size and the dialog
    // can shrink back to it. This comes before the centring so that the size is settled by then.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    kwxCentreOverRack(this);
    // With any other parent, or none, the cast gives null and m_modal is left unset.
    if (auto* panel = dynamic_cast<kwxModulePanel*>(parent))
        m_modal.set(this, panel->getMainGUI());
    return true;
}

void Kvnoptions::CreateControls()
{
    const int all = wxALL;
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxStaticText(this, wxID_STATIC, tr("Note: All options are shared among all instances.")), 0,
             wxALIGN_CENTER_HORIZONTAL | all, 5);

    auto* outer = new wxFlexGridSizer(2, 2, 0, 0);
    top->Add(outer, 0, wxGROW | all, 5);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    outer->Add(grid, 0, wxGROW, 0);
    // Adds a titled box to the next cell of the two-column grid. Cells fill row by row, so the
    // order of the calls decides the place: height and automation, then log and amp. "left" only
    // adds the 5-pixel gap between the columns and must match the column the call lands in.
    auto box = [&](const char* title, bool left) {
        auto* sizer = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, tr(title)), wxVERTICAL);
        grid->Add(sizer, 0, wxGROW | wxALIGN_CENTER_VERTICAL | (left ? wxRIGHT : 0), 5);
        return sizer;
    };
    wxStaticBoxSizer* height = box("GUI height", true);
    // The controls in a box are children of the static box, not of the dialog. Their command
    // events still climb the parent chain to the dialog's event table.
    m_pAutoStretch = new wxCheckBox(height->GetStaticBox(), ID_AUTO_STRETCH, tr("Auto stretch height"));
    m_pAutoStretch->SetToolTip(tr("If checked, the GUI will always expand in such a way that the most number of "
                                  "modules is visible on screen."));
    height->Add(m_pAutoStretch, 0, all, 5);
    // 28 high: the label takes 12 rows above the skin's 12-pixel handle, which
    // 16 rows would cut to its top third.
    m_pModuleHeight = new kwxSlider(height->GetStaticBox(), ID_MODULE_HEIGHT, wxDefaultPosition, wxSize(128, 28),
                                    wxBORDER_NONE);
    m_pModuleHeight->setBitmapPath("skins");
    m_pModuleHeight->setType(1);
    m_pModuleHeight->setVertical(false);
    m_pModuleHeight->setLabel(tr("Module height"));
    // The control library's value format is a number and a text (the unit, none here).
    m_pModuleHeight->setValuePrintf("%.0f%s");
    // The range starts at 2, which leaves 0 free to mean auto stretch in m_iUnitHeight. The 8
    // stays in place while the stored height is 0, so it is the height taken when the user first
    // unchecks auto stretch.
    m_pModuleHeight->setMax(16);
    m_pModuleHeight->setMin(2);
    m_pModuleHeight->setValue(8);
    height->Add(m_pModuleHeight, 0, wxGROW | all, 5);

    wxStaticBoxSizer* automation = box("Automation", false);
    m_pEnableAutomation = new wxCheckBox(automation->GetStaticBox(), ID_ENABLE_AUTOMATION, tr("Enable automation"));
    m_pEnableAutomation->SetToolTip(tr("If unchecked, disables automation for all plug-ins. Automatable parameters "
                                       "are always exposed, but gestures are ignored if disabled."));
    automation->Add(m_pEnableAutomation, 0, all, 5);

    wxStaticBoxSizer* log = box("One-time log file", true);
    m_pLogfile = new wxCheckBox(log->GetStaticBox(), ID_LOGFILE, tr("Create log file at next start up"));
    m_pLogfile->SetToolTip(tr("This will create a log file the next time one instance of Korvanti is created "
                              "(either in a host, or standalone)."));
    log->Add(m_pLogfile, 0, all, 5);

    wxStaticBoxSizer* amp = box("Amp creation", false);
    m_pAutoSelectCab = new wxCheckBox(amp->GetStaticBox(), ID_AUTO_SELECT_CAB, tr("Load default cabinet"));
    amp->Add(m_pAutoSelectCab, 0, all, 5);

    auto* quality = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, tr("Startup quality mode")), wxVERTICAL);
    top->Add(quality, 0, wxGROW | all, 5);
    wxWindow* qbox = quality->GetStaticBox();
    auto* radios = new wxBoxSizer(wxVERTICAL);
    quality->Add(radios, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    // wxRB_GROUP starts a new radio group and the next button, made without it, joins that group.
    // Creation order therefore matters: a radio button put between the two would become part of
    // the choice.
    m_pRealtime = new wxRadioButton(qbox, ID_REALTIME, tr("Real-time (32 bit processing)"), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    radios->Add(m_pRealtime, 0, all, 5);
    m_pMixdown = new wxRadioButton(qbox, ID_MIXDOWN, tr("Mix down (64 bit processing, 4 x oversampling)"));
    radios->Add(m_pMixdown, 0, all, 5);
    quality->Add(new wxStaticText(qbox, wxID_STATIC,
                                  tr("The mix down mode asks for more than 4 times\nthe CPU compared to the real-time "
                                     "mode."),
                                  wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE),
                 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 5);
    quality->Add(new wxStaticText(qbox, wxID_STATIC,
                                  tr("Note: The \"Mix down mode\" forces 64 bit processing and\n4x oversampling. The "
                                     "oversampling eliminates aliasing noise,\nand the 64 bit processing enables "
                                     "crisp and clear processing."),
                                  wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE),
                 0, wxALIGN_CENTER_HORIZONTAL | all, 5);
    auto* restart = new wxStaticText(qbox, wxID_STATIC, tr(kRestartNote), wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_CENTRE);
    restart->SetForegroundColour(kNoteRed);
    quality->Add(restart, 0, wxALIGN_CENTER_HORIZONTAL | all, 5);

    m_pExpert = new wxCheckBox(this, ID_EXPERT, tr("Expert options..."));
    top->Add(m_pExpert, 0, all, 5);
    m_pExpertPanel = new wxPanel(this, ID_EXPERT_PANEL, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxBORDER_NONE);
    top->Add(m_pExpertPanel, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    auto* expert = new wxBoxSizer(wxVERTICAL);
    m_pExpertPanel->SetSizer(expert);
    auto* styles = new wxBoxSizer(wxHORIZONTAL);
    expert->Add(styles, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    // Builds one window style box and stores its five controls through the reference parameters,
    // so both plug-in forms get the same layout while each keeps its own members. "au" does no
    // more than add a line break to three of the tooltips.
    auto windowStyle = [&](const char* title, int overrideId, int standardId, int legacyId, int syncId, int onTopId,
                           wxCheckBox*& override, wxRadioButton*& standard, wxRadioButton*& legacy,
                           wxCheckBox*& sync, wxCheckBox*& onTop, bool au) {
        auto* sizer = new wxStaticBoxSizer(new wxStaticBox(m_pExpertPanel, wxID_ANY, tr(title)), wxVERTICAL);
        styles->Add(sizer, 0, wxALIGN_CENTER_VERTICAL | all, 5);
        wxWindow* b = sizer->GetStaticBox();
        override = new wxCheckBox(b, overrideId, tr("Override window style"));
        // The line break is added after translation, so both boxes share one catalogue entry.
        override->SetToolTip(tr(kOverrideTip) + (au ? "\n" : ""));
        sizer->Add(override, 0, all, 5);
        // Indents the controls that depend on the override. The spacer is 5 wide with a 5-pixel
        // border on each side, 15 in all, and the control adds its own border of 5, so it starts
        // 20 pixels in, against 5 for the override box.
        auto indented = [&](wxWindow* w) {
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            row->Add(5, 5, 0, all, 5);
            row->Add(w, 0, all, 5);
            sizer->Add(row, 0, 0, 0);
        };
        // Each box opens its own radio group, so picking a style for one plug-in form leaves the
        // other form's choice alone.
        standard = new wxRadioButton(b, standardId, tr("Standard"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        standard->SetToolTip(tr(kStandardTip));
        standard->SetValue(true);
        indented(standard);
        legacy = new wxRadioButton(b, legacyId, tr("Legacy"));
        legacy->SetToolTip(tr(kLegacyTip));
        indented(legacy);
        sync = new wxCheckBox(b, syncId, tr("Sync. position"));
        sync->SetToolTip(tr(kSyncTip) + (au ? "\n" : ""));
        indented(sync);
        onTop = new wxCheckBox(b, onTopId, tr("Force Stay On Top"));
        onTop->SetToolTip(tr(kOnTopTip) + (au ? "\n" : ""));
        sizer->Add(onTop, 0, all, 5);
    };
    // The host-native plug-in form is LV2 on this platform.
    windowStyle("LV2 window style", ID_AU_OVERRIDE, ID_AU_STANDARD, ID_AU_LEGACY, ID_AU_EM_MOVE, ID_AU_STAY_ON_TOP,
                m_pAuOverride, m_pAuStandard, m_pAuLegacy, m_pAuEmMove, m_pAuStayOnTop, true);
    windowStyle("VST window style", ID_VST_OVERRIDE, ID_VST_STANDARD, ID_VST_LEGACY, ID_VST_EM_MOVE,
                ID_VST_STAY_ON_TOP, m_pVstOverride, m_pVstStandard, m_pVstLegacy, m_pVstEmMove, m_pVstStayOnTop,
                false);
    // Sits directly on the expert panel, outside both style boxes, and refreshControls never
    // disables it: it does not depend on either override.
    m_pOldVstHostMouse = new wxCheckBox(m_pExpertPanel, ID_OLD_VSTHOST_MOUSE,
                                        tr("Korvanti VST Host module, use old mouse processing"));
    m_pOldVstHostMouse->SetToolTip(tr("With Korvanti version 12.03.26, the VST host module will process mouse "
                                      "events differently. Check to revert to old behaviour."));
    expert->Add(m_pOldVstHostMouse, 0, wxALIGN_CENTER_HORIZONTAL | all, 5);
    auto* expertNote = new wxStaticText(m_pExpertPanel, wxID_STATIC, tr(kRestartNote), wxDefaultPosition,
                                        wxDefaultSize, wxALIGN_CENTRE);
    expertNote->SetForegroundColour(kNoteRed);
    expert->Add(expertNote, 0, wxALIGN_CENTER_HORIZONTAL | all, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | all, 5);
    auto* done = new wxButton(this, ID_DONE, tr("Done"));
    // Makes Enter act as "Done", so pressing it saves the options.
    done->SetDefault();
    buttons->Add(done, 0, all, 5);

    // "Expert options..." starts unchecked, so the panel starts hidden.
    m_pExpertPanel->Show(false);
}

// Returns the null bitmap for every name; CreateControls builds the dialog without asking for one.
wxBitmap Kvnoptions::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon Kvnoptions::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

void Kvnoptions::setPlugin(II_miscNativeAccess* engine)
{
    KWX_SCOPE("setPlugin");
    KWX_LOG(ULX_LOG_STATUS, "setPlugin");
    // Stored before the null test, so passing null also detaches an earlier engine. After that
    // assimilateOptions returns false without opening the file, and the controls keep what they
    // last showed.
    m_pEngine = engine;
    if (engine == nullptr)
        return;
    // Opened for reading here; assimilateOptions passes true when it is about to write. The
    // fallbacks given below equal the initialisers in the class, and the key names must stay
    // identical to those in the assimilateOptions table, or a saved value would not be found
    // again.
    kwxTextFile* file = engine->openOptionsFile(false);
    // 0 is both the fallback and the marker for auto stretch, so a file without this key gives a
    // stretched GUI.
    m_iUnitHeight = static_cast<int>(engine->getPref(file, "unit_height", 0u));
    // Only the number 1 switches automation on ("true" reads as off).
    m_bEnableAutomation = engine->getPref(file, "enable automation", 1u) == 1u;
    m_bAutoSelectCabs = engine->getPrefBool(file, "auto select cabs", true);
    m_bQualityMode = engine->getPrefBool(file, "qualitymode", false);
    m_bLogOnce = engine->getPrefBool(file, "log once", false);
    m_bVstOverride = engine->getPrefBool(file, "vst_override_style_2", false);
    m_bVstStandardStyle = engine->getPrefBool(file, "vst_standard_style", true);
    m_bVstStayOnTop = engine->getPrefBool(file, "vst_stayontop_style", true);
    m_bVstEmMove = engine->getPrefBool(file, "vst_em_move_style", false);
    m_bAuOverride = engine->getPrefBool(file, "au_override_style_2", false);
    m_bAuStandardStyle = engine->getPrefBool(file, "au_standard_style", true);
    m_bAuStayOnTop = engine->getPrefBool(file, "au_stayontop_style", true);
    m_bAuEmMove = engine->getPrefBool(file, "au_em_move_style", false);
    m_bOldVstHostMouse = engine->getPrefBool(file, "vst_host_old_style", false);
    engine->closeOptionsFile(file);
    refreshControls();
}

// Copies the members to the controls and works out which controls are enabled. It is safe to call
// from a click handler because SetValue on a wxCheckBox or wxRadioButton sends no command event,
// so no handler is re-entered. The expert checkbox and its panel are left as they are, being view
// state and not an option.
void Kvnoptions::refreshControls()
{
    KWX_SCOPE("refreshControls");
    // A height of 0 checks the box and disables the slider without moving it, so the slider still
    // holds a usable height for when the box is unchecked. A stored 6 unchecks the box, moves the
    // slider to 6 and enables it.
    m_pAutoStretch->SetValue(m_iUnitHeight == 0);
    if (m_iUnitHeight != 0)
        m_pModuleHeight->setValue(static_cast<float>(m_iUnitHeight));
    m_pModuleHeight->Enable(m_iUnitHeight != 0);

    // Without the automation feature the box is shown unchecked and disabled whatever the member
    // says. The member itself is not changed here, but assimilateOptions makes the same test and
    // writes "0".
    const bool available = kwxcGenericNative<float, 0>::isAutomationFeatureAvailable();
    m_pEnableAutomation->Enable(available);
    if (!available)
        m_pEnableAutomation->SetToolTip(tr("Automation is disabled."));
    m_pEnableAutomation->SetValue(m_bEnableAutomation && available);

    m_pAutoSelectCab->SetValue(m_bAutoSelectCabs);
    m_pRealtime->SetValue(!m_bQualityMode);
    m_pMixdown->SetValue(m_bQualityMode);
    m_pLogfile->SetValue(m_bLogOnce);

    // Applies one set of style options to its box. The bools come as override, standard, on top,
    // sync, and the controls follow a similar order with legacy after standard. That differs from
    // the windowStyle lambda in CreateControls, where sync precedes on top, and the compiler
    // cannot catch two swapped arguments of the same type.
    auto styleBox = [](bool override, bool standard, bool onTop, bool sync, wxCheckBox* overrideBox,
                       wxRadioButton* standardButton, wxRadioButton* legacyButton, wxCheckBox* onTopBox,
                       wxCheckBox* syncBox) {
        overrideBox->SetValue(override);
        legacyButton->SetValue(!standard);
        standardButton->SetValue(standard);
        // With the override off, the dependent controls are greyed but still show their values,
        // which are also still saved, so turning it on again brings back the earlier choice.
        legacyButton->Enable(override);
        standardButton->Enable(override);
        onTopBox->SetValue(onTop);
        onTopBox->Enable(override);
        syncBox->SetValue(sync);
        // Position syncing is offered only for an overridden legacy style: override on with legacy
        // enables it, while override on with standard, or override off, greys it.
        syncBox->Enable(override && !standard);
    };
    styleBox(m_bVstOverride, m_bVstStandardStyle, m_bVstStayOnTop, m_bVstEmMove, m_pVstOverride, m_pVstStandard,
             m_pVstLegacy, m_pVstStayOnTop, m_pVstEmMove);
    styleBox(m_bAuOverride, m_bAuStandardStyle, m_bAuStayOnTop, m_bAuEmMove, m_pAuOverride, m_pAuStandard,
             m_pAuLegacy, m_pAuStayOnTop, m_pAuEmMove);
    m_pOldVstHostMouse->SetValue(m_bOldVstHostMouse);
}

// Saves in three stages: write every key, read "log once" back if it was requested, then show an
// error or the log file notice. True means the writes succeeded and any requested log flag was
// confirmed. With no engine it returns false and shows no message.
bool Kvnoptions::assimilateOptions()
{
    KWX_SCOPE("assimilateOptions");
    if (m_pEngine == nullptr)
        return false;
    // Takes the height straight from the controls, as no handler follows the slider. With auto
    // stretch checked the result is 0, whatever the slider holds.
    m_iUnitHeight = m_pAutoStretch->GetValue() ? 0 : static_cast<int>(m_pModuleHeight->getValue());
    // The values are formatted as setPlugin expects to read them: a height of 8 becomes "8",
    // automation "1" or "0", and the rest "true" or "false". The two override entries read their
    // checkboxes directly, which agree with the members because the click handlers copy them.
    const std::pair<const char*, wxString> entries[] = {
        {"unit_height", wxString::Format("%u", static_cast<unsigned int>(m_iUnitHeight))},
        {"enable automation", m_bEnableAutomation && kwxcGenericNative<float, 0>::isAutomationFeatureAvailable()
                                  ? "1"
                                  : "0"},
        {"auto select cabs", boolText(m_bAutoSelectCabs)},
        {"qualitymode", boolText(m_bQualityMode)},
        {"log once", boolText(m_bLogOnce)},
        {"vst_override_style_2", boolText(m_pVstOverride->GetValue())},
        {"vst_standard_style", boolText(m_bVstStandardStyle)},
        {"vst_stayontop_style", boolText(m_bVstStayOnTop)},
        {"vst_em_move_style", boolText(m_bVstEmMove)},
        {"au_override_style_2", boolText(m_pAuOverride->GetValue())},
        {"au_standard_style", boolText(m_bAuStandardStyle)},
        {"au_stayontop_style", boolText(m_bAuStayOnTop)},
        {"au_em_move_style", boolText(m_bAuEmMove)},
        {"vst_host_old_style", boolText(m_bOldVstHostMouse)},
    };
    // Each write is checked: one that fails is told, never taken for saved.
    bool saved = true;
    int cause = 0; // the system's reason for the first write that failed
    kwxTextFile* file = m_pEngine->openOptionsFile(true);
    // The path is copied while the file is still open, because the error text further down needs
    // it after closeOptionsFile. If the file could not be opened or has no name, the path is put
    // together from the resource directory.
    const wxString path = file != nullptr && !file->GetName().empty()
                              ? file->GetName()
                              : wxString::Format("%s/options.ini", g_resourceDirectory);
    // The loop goes on after a failure, so the remaining keys still get their chance and each
    // failed key is logged. With a null file every entry fails and cause stays 0.
    for (const auto& [key, value] : entries) {
        const bool ok = file != nullptr && file->writeIniEntry("options", key, value, false);
        if (!ok) {
            KWX_LOG(ULX_LOG_ERROR, "Could not write option %s", key);
            if (cause == 0 && file != nullptr)
                cause = file->lastWriteError();
        }
        // Once false this stays false, so a later success cannot hide an earlier failure.
        saved = saved && ok;
    }
    m_pEngine->closeOptionsFile(file);

    bool logOnceRead = false;
    // Reads the flag back through a fresh open, after the writing file has been closed, because
    // the notice below promises a log file. If the flag does not come back as true, the save
    // counts as failed although each write reported success; cause is then still 0, so the user
    // sees the permission advice.
    if (saved && m_bLogOnce) {
        kwxTextFile* check = m_pEngine->openOptionsFile(false);
        logOnceRead = m_pEngine->getPrefBool(check, "log once", false);
        m_pEngine->closeOptionsFile(check);
        saved = logOnceRead;
    }
    // Messages go through the main GUI when the parent is a module panel, and otherwise through
    // the global function.
    kwxGenericGUI* gui = nullptr;
    if (auto* panel = dynamic_cast<kwxModulePanel*>(GetParent()))
        gui = panel->getMainGUI();
    if (!saved) {
        // The permission advice only where the system gave no other reason.
        wxString text = "Could not properly save the options.ini file!\nThis can indicate a file permission "
                        "problem.\n(Perhaps THIS is your actual problem?)\n\nPlease try to run the program as an "
                        "administrator.";
        // EACCES and EPERM are the permission errors, so they keep the advice, as does 0. Another
        // cause replaces it with the path and the system's text: a full disk (ENOSPC), for
        // example, gives "No space left on device" on Linux.
        if (cause != 0 && cause != EACCES && cause != EPERM)
            text = wxString::Format("Could not properly save the options.ini file!\n%s\n\n%s", path,
                                    wxString::FromUTF8(std::strerror(cause)));
        // Holds the UTF-8 bytes for the length of the call. The text is passed as an argument to
        // "%s" and not as the format itself, so a percent sign in the path is shown as it is.
        const std::string shown(text.utf8_str());
        if (gui != nullptr)
            gui->kwxMessage(wxOK | wxICON_ERROR, "%s", shown.c_str());
        else
            ::kwxMessage(wxOK | wxICON_ERROR, "%s", shown.c_str());
        return false;
    }
    // True only when the save succeeded and the flag was read back, so the notice never follows an
    // error box.
    if (logOnceRead) {
        const wxString session = g_resourceDirectory + "/Session.htm";
        const char* format = "The next time you start Korvanti, either by restarting your host, inserting Korvanti "
                             "in a track, or starting the standalone version, the following log file will be "
                             "created:\n\n%s\n\nPlease email this log file to Tarvex Support if you have been asked "
                             "to create it.";
        // The cast hands "%s" a plain character pointer instead of the buffer object that utf8_str
        // returns. That temporary buffer lives until the call ends.
        if (gui != nullptr)
            gui->kwxMessage(wxOK | wxICON_INFORMATION, format, static_cast<const char*>(session.utf8_str()));
        else
            ::kwxMessage(wxOK | wxICON_INFORMATION, format, static_cast<const char*>(session.utf8_str()));
    }
    return true;
}

// ---- handlers ----------------------------------------------------------------------------------------------

void Kvnoptions::OnCloseWindow(wxCloseEvent& event)
{
    // The toolkit's own close ends the modal loop; nothing is written.
    event.Skip();
}

// Unchecking takes over the slider's present value, for example 8, and refreshControls then
// enables the slider. Checking sets the height to 0, which disables it.
void Kvnoptions::OnSAutoStretchClick(wxCommandEvent&)
{
    m_iUnitHeight = m_pAutoStretch->GetValue() ? 0 : static_cast<int>(m_pModuleHeight->getValue());
    refreshControls();
}

void Kvnoptions::OnSEnableAutomationClick(wxCommandEvent&)
{
    m_bEnableAutomation = m_pEnableAutomation->GetValue();
    refreshControls();
}

// Changes only the member; the request for a log file reaches the options file on "Done".
void Kvnoptions::OnCheckboxLogfile(wxCommandEvent&)
{
    m_bLogOnce = m_pLogfile->GetValue();
    refreshControls();
}

void Kvnoptions::OnCheckboxAutoSelectCab(wxCommandEvent&)
{
    m_bAutoSelectCabs = m_pAutoSelectCab->GetValue();
    refreshControls();
}

// Sets a constant instead of reading the button, since the event comes from the button that was
// just selected. The other radio handlers do the same.
void Kvnoptions::OnRadiobuttonRealtime(wxCommandEvent&)
{
    m_bQualityMode = false;
    KWX_LOG(ULX_LOG_VERBOSE, "Selecting real time mode");
    refreshControls();
}

void Kvnoptions::OnRadiobuttonMixdown(wxCommandEvent&)
{
    m_bQualityMode = true;
    KWX_LOG(ULX_LOG_VERBOSE, "Selecting mix down mode");
    refreshControls();
}

// Shows or hides the expert panel without touching any option, so hidden settings are still saved.
// The visibility has to change first, because Fit measures only visible items; Layout then places
// them in the new size.
void Kvnoptions::OnCheckbox9Click(wxCommandEvent&)
{
    m_pExpertPanel->Show(m_pExpert->GetValue());
    Fit();
    Layout();
}

// The refresh matters here, as it enables or greys the style, sync and on top controls of this
// box.
void Kvnoptions::OnSMacAuOverrideClick(wxCommandEvent&)
{
    m_bAuOverride = m_pAuOverride->GetValue();
    refreshControls();
}

void Kvnoptions::OnRadiobuttonAUStandard(wxCommandEvent&)
{
    m_bAuStandardStyle = true;
    refreshControls();
}

// Choosing legacy is what makes "Sync. position" available, through the refresh. Going back to
// standard greys it again but keeps its check mark.
void Kvnoptions::OnRadiobuttonAULegacy(wxCommandEvent&)
{
    m_bAuStandardStyle = false;
    refreshControls();
}

void Kvnoptions::OnCheckboxAUEmMove(wxCommandEvent&)
{
    m_bAuEmMove = m_pAuEmMove->GetValue();
    refreshControls();
}

void Kvnoptions::OnCheckboxAUStayOnTop(wxCommandEvent&)
{
    m_bAuStayOnTop = m_pAuStayOnTop->GetValue();
    refreshControls();
}

void Kvnoptions::OnSMacVstOverrideClick(wxCommandEvent&)
{
    m_bVstOverride = m_pVstOverride->GetValue();
    refreshControls();
}

void Kvnoptions::OnRadiobuttonVSTStandard(wxCommandEvent&)
{
    m_bVstStandardStyle = true;
    refreshControls();
}

void Kvnoptions::OnRadiobuttonVSTLegacy(wxCommandEvent&)
{
    m_bVstStandardStyle = false;
    refreshControls();
}

void Kvnoptions::OnCheckboxVSTEmMove(wxCommandEvent&)
{
    m_bVstEmMove = m_pVstEmMove->GetValue();
    refreshControls();
}

void Kvnoptions::OnCheckboxVSTStayOnTop(wxCommandEvent&)
{
    m_bVstStayOnTop = m_pVstStayOnTop->GetValue();
    refreshControls();
}

void Kvnoptions::OnSMacOldVsthostMouseClick(wxCommandEvent&)
{
    m_bOldVstHostMouse = m_pOldVstHostMouse->GetValue();
    refreshControls();
}

// Saves and then ends the modal loop whether or not the save worked; by then assimilateOptions has
// already shown any save error. EndModal is valid only for a dialog run with ShowModal, hence the
// test.
void Kvnoptions::OnCCancelClick(wxCommandEvent&)
{
    assimilateOptions();
    if (IsModal())
        EndModal(0);
}
