/*
 * Turns the panel's XRC resource into live controls and carries traffic both ways between them and
 * the engine. User events arrive through the event table; the handlers read the controls and call
 * the engine, and those that save, add or delete programs or banks then refill both selectors. In
 * the other direction a repeating timer polls the levels and also counts down to the end of
 * normalising. OnCreatePanelAndControls has to run first, because it looks up the control pointers
 * the other methods test for null. The user guide takes its own path: a language picks the file,
 * an opener starts a viewer, and a callback reports failure.
 */
#include "chainHeaderPanel.h"

#include "II_miscNativeAccess.h"
#include "kvnoptions.h"
#include "kwxControl.h"
#include "kwxDirectories.h"
#include "kwxDropDown.h"
#include "kwxGenericGUI.h"
#include "kwxBankFile.h"
#include "kwxPresetManager.h"
#include "kwxPushButton.h"
#include "ulxLog.h"

#include <algorithm>
#include <memory>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/process.h>
#include <wx/uilocale.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

namespace {

// These three hooks are shared by all panels in the process, and an empty one means the built-in
// behaviour. They have no lock, so set them on the GUI thread, where they are read.
chainHeaderPanel::NameEditStarter g_nameEditStarter;
kvnHelpOpener g_helpOpener;
kvnLocaleName g_localeName;

// The desktop's opener (or the file type's open command) runs on its own; its
// status, when it ends, says whether a reader took the file. A reader it
// starts may keep it running: nothing waits for it.
class ViewerLaunch : public wxProcess
{
public:
    // Owns itself once the process has started: OnTerminate deletes it. It must therefore be
    // created with new, and freed by the caller only when the start failed.
    explicit ViewerLaunch(std::function<void()> failed) : m_failed(std::move(failed)) {}

    void OnTerminate(int, int status) override
    {
        // The callback is posted instead of called here, so it runs later from the event loop.
        // CallAfter keeps its own copy, which is why this object can be deleted straight
        // afterwards.
        if (status != 0 && m_failed && wxTheApp != nullptr)
            wxTheApp->CallAfter(m_failed);
        delete this;
    }

private:
    std::function<void()> m_failed;
};

} // namespace

// Two stages can report failure, and only one of them does so for a given call: a missing type or
// a failed start calls back before this function returns, while a bad exit status reaches the
// callback later through ViewerLaunch.
void kvnOpenWithSystemViewer(const wxString& path, std::function<void()> failed)
{
    // Only a file type the system knows how to open can be opened.
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(wxFileName(path).GetExt()));
    wxString opener, command;
    // The order of the tests matters: when xdg-open is on the PATH, opener is filled and the
    // type's own open command is not asked for. Only when both are missing is the type dropped,
    // which sends the call down the failure branch below.
    if (type != nullptr && !wxFindFileInPath(&opener, wxGetenv("PATH"), "xdg-open") &&
        !type->GetOpenCommand(&command, wxFileType::MessageParameters(path)))
        type.reset();
    if (type == nullptr) {
        if (failed)
            failed();
        return;
    }
    // The callback is copied into the launch object, so the local one can still be called after
    // that object has been deleted.
    auto* launch = new ViewerLaunch(failed);
    long pid = 0;
    {
        // The muting ends with this block, before the callback runs, so log messages from the
        // callback are not swallowed.
        wxLogNull quiet; // a launcher that does not start is told to the player below
        if (!opener.empty()) {
            // The path is passed as an argument of its own, so spaces in it need no quoting. argv
            // holds the text that args points to and has to live through the call; the nullptr
            // ends the list.
            const wxString argv[] = {opener, path};
            const wchar_t* args[] = {argv[0].wc_str(), argv[1].wc_str(), nullptr};
            pid = wxExecute(args, wxEXEC_ASYNC, launch);
        } else {
            pid = wxExecute(command, wxEXEC_ASYNC, launch);
        }
    }
    // A process that never started sends no termination, so OnTerminate will not delete the object
    // and it has to be freed here.
    if (pid <= 0) {
        delete launch;
        if (failed)
            failed();
    }
}

namespace {

// Gives a name such as "es_ES". When the system's language cannot be determined either, the result
// is the unchosen locale's name, for instance "C", which matches no translation and so leads to
// the plain help file.
wxString systemLocaleName()
{
    // A program that never chose a locale runs in "C": the user's own
    // language then comes from the system.
    const wxString current = wxUILocale::GetCurrent().GetName();
    if (!current.empty() && current != "C" && current != "POSIX")
        return current;
    const int language = wxUILocale::GetSystemLanguage();
    if (language == wxLANGUAGE_UNKNOWN || language == wxLANGUAGE_DEFAULT)
        return current;
    return wxUILocale::GetLanguageCanonicalName(language);
}

} // namespace

// The names here must match those in the XRC resource, since XRCID turns both into the same
// number. Each selector has two entries with different effects: picking a row loads a program or
// selects a bank, while a text event saves under the name now shown.
wxBEGIN_EVENT_TABLE(chainHeaderPanel, kwxModulePanel)
    EVT_TIMER(chainHeaderPanel::kLevelsTimerId, chainHeaderPanel::OnTimerDisplayLevels)
    EVT_COMMAND_SCROLL(XRCID("IDS_INPUT_LEVEL"), chainHeaderPanel::OnKnobInputLevel)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_LEVEL"), chainHeaderPanel::OnKnobOutputLevel)
    EVT_BUTTON(XRCID("IDS_NORMALIZE_INPUT"), chainHeaderPanel::OnButtonNormalizeInput)
    EVT_BUTTON(XRCID("IDS_NORMALIZE_OUTPUT"), chainHeaderPanel::OnButtonNormalizeOutput)
    EVT_BUTTON(XRCID("IDS_SAVE_PROGRAM"), chainHeaderPanel::OnButtonSaveProgram)
    EVT_BUTTON(XRCID("IDS_NEW_PROGRAM"), chainHeaderPanel::OnButtonNewProgram)
    EVT_BUTTON(XRCID("IDS_EXPORT_PROGRAM"), chainHeaderPanel::OnButtonExportProgram)
    EVT_BUTTON(XRCID("IDS_IMPORT_PROGRAM"), chainHeaderPanel::OnButtonImportProgram)
    EVT_BUTTON(XRCID("IDS_DELETE_PROGRAM"), chainHeaderPanel::OnButtonDeleteProgram)
    EVT_BUTTON(XRCID("IDS_HELP_FILE"), chainHeaderPanel::OnButtonHelpFile)
    EVT_BUTTON(XRCID("IDS_ABOUT"), chainHeaderPanel::OnButtonAbout)
    EVT_BUTTON(XRCID("IDS_OPTIONS"), chainHeaderPanel::OnButtonOptions)
    EVT_BUTTON(XRCID("IDS_SAVE_BANK"), chainHeaderPanel::OnButtonSaveBank)
    EVT_BUTTON(XRCID("IDS_DELETE_BANK"), chainHeaderPanel::OnButtonDeleteBank)
    EVT_BUTTON(XRCID("IDS_NEW_BANK"), chainHeaderPanel::OnButtonNewBank)
    EVT_BUTTON(XRCID("IDS_EXPORT_BANK"), chainHeaderPanel::OnButtonExportBank)
    EVT_BUTTON(XRCID("IDS_IMPORT_BANK"), chainHeaderPanel::OnButtonImportBank)
    EVT_COMBOBOX(XRCID("IDS_DROPDOWN_PROGRAMS"), chainHeaderPanel::OnComboProgram)
    EVT_COMBOBOX(XRCID("IDS_DROPDOWN_BANKS"), chainHeaderPanel::OnComboBank)
    EVT_BUTTON(XRCID("IDS_CLEAR_PRESET"), chainHeaderPanel::OnClearPreset)
    EVT_TEXT(XRCID("IDS_DROPDOWN_PROGRAMS"), chainHeaderPanel::OnProgramNameUpdated)
    EVT_TEXT(XRCID("IDS_DROPDOWN_BANKS"), chainHeaderPanel::OnBankNameUpdated)
wxEND_EVENT_TABLE()

chainHeaderPanel::chainHeaderPanel(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                                   wxPoint& position)
    : kwxModulePanel(mainGUI, core, engine, position)
{
}

chainHeaderPanel::~chainHeaderPanel()
{
    // Deleting a wxTimer also stops it, so no tick can reach a panel that is gone. The pointer is
    // still null if the controls were never created, and deleting null does nothing.
    delete m_pLevelsTimer;
    m_pLevelsTimer = nullptr;
}

chainHeaderPanel::NameEditStarter chainHeaderPanel::setNameEditStarter(NameEditStarter starter)
{
    // The former hook is handed back so that a caller can put it in place again afterwards.
    NameEditStarter old = std::move(g_nameEditStarter);
    g_nameEditStarter = std::move(starter);
    return old;
}

kvnHelpOpener kvnSetHelpOpener(kvnHelpOpener opener)
{
    kvnHelpOpener old = std::move(g_helpOpener);
    g_helpOpener = std::move(opener);
    return old;
}

kvnLocaleName kvnSetLocaleName(kvnLocaleName name)
{
    kvnLocaleName old = std::move(g_localeName);
    g_localeName = std::move(name);
    return old;
}

// For "guide.pdf" and "es_ES" the suffix is "_esp", so "guide_esp.pdf" is looked for in the
// resource directory; if it is not there, the path of "guide.pdf" comes back. Any other language
// skips the lookup. The plain file's existence is not checked here.
wxString kvnLocalisedHelpPath(const wxString& resourceDirectory, const wxString& name, const wxString& language)
{
    wxString suffix;
    if (language.StartsWith("es"))
        suffix = "_esp";
    if (language.StartsWith("fr"))
        suffix = "_fr";
    const wxString plain = resourceDirectory + "/" + name;
    if (suffix.empty())
        return plain;
    wxFileName localised(plain);
    // GetName leaves out the extension, which puts the suffix before the dot instead of at the end
    // of the file name.
    localised.SetName(localised.GetName() + suffix);
    return wxFileName::FileExists(localised.GetFullPath()) ? localised.GetFullPath() : plain;
}

int chainHeaderPanel::OnGetButtonsMask()
{
    return 0;
}

wxString chainHeaderPanel::OnGetBackgroundBitmap()
{
    return "chainHeader_background.jpg";
}

// The order matters: load the resource, look up the controls, remove those this engine does not
// use, connect the rest, fill the selectors and start the timer last. The result only tells
// whether the resource loaded; the later steps run either way.
bool chainHeaderPanel::OnCreatePanelAndControls()
{
    const bool loaded = wxXmlResource::Get()->LoadPanel(this, m_pMainGUI, "IDS_CHAINHEADERPANEL");
    auto find = [this](const char* id) { return FindWindow(XRCID(id)); };
    // The cast gives null both for a control missing from the resource and for one of another
    // class, so a changed resource disables a function instead of crashing on a wrong type.
    m_pInputLevel = dynamic_cast<kwxControl*>(find("IDS_INPUT_LEVEL"));
    m_pOutputLevel = dynamic_cast<kwxControl*>(find("IDS_OUTPUT_LEVEL"));
    m_pNormalizeInput = dynamic_cast<kwxPushButton*>(find("IDS_NORMALIZE_INPUT"));
    m_pNormalizeOutput = dynamic_cast<kwxPushButton*>(find("IDS_NORMALIZE_OUTPUT"));
    m_pPrograms = dynamic_cast<kwxDropDown*>(find("IDS_DROPDOWN_PROGRAMS"));
    m_pBanks = dynamic_cast<kwxDropDown*>(find("IDS_DROPDOWN_BANKS"));
    m_pInputMeter = dynamic_cast<kwxControl*>(find("IDS_PROGRESS_INPUT"));
    m_pOutputMeter = dynamic_cast<kwxControl*>(find("IDS_PROGRESS_OUTPUT"));
    m_pLimitLamp = dynamic_cast<kwxControl*>(find("IDS_LIMIT_LAMP"));
    m_pDacMeter = dynamic_cast<kwxControl*>(find("IDS_PROGRESS_DAC"));

    if (!m_pEngine->OnEnableBankSelectionGUI()) {
        for (const char* id : {"IDS_IMPORT_BANK", "IDS_EXPORT_BANK", "IDS_DELETE_BANK", "IDS_NEW_BANK", "IDS_SAVE_BANK"})
            if (wxWindow* button = find(id))
                button->Destroy();
        if (m_pBanks != nullptr)
            m_pBanks->Destroy();
        // Destroy frees the window, so the pointer has to be cleared with it. Later code takes
        // null to mean that there is no bank selector.
        m_pBanks = nullptr;
    }
    if (auto* options = dynamic_cast<kwxControl*>(find("IDS_OPTIONS"))) {
        if (m_pEngine->isRunningQualityMode()) {
            options->setType(kOptionsImageQuality);
            options->setToolTip(wxString("Program options.\n\nCurrent processing engine: Mix down quality\n"
                                         "(CPU usage may be too great for Live usage.)"),
                                false);
        } else {
            options->setType(kOptionsImageRealtime);
            options->setToolTip(wxString("Program options.\n\nCurrent processing engine: Real-time"), false);
        }
    }
    // As with the banks, the cleared pointer makes tickLevels pass over the lamp.
    if (!m_pEngine->isLimiterEnabled() && m_pLimitLamp != nullptr) {
        m_pLimitLamp->Destroy();
        m_pLimitLamp = nullptr;
    }
    // The controls draw over this panel's background and report gestures
    // and MIDI learn through the engine.
    for (wxWindow* child : GetChildren())
        if (auto* control = dynamic_cast<kwxControl*>(child)) {
            // The control receives the address of the panel's own bitmap member, not a bitmap of
            // its own, so it depends on this panel staying alive.
            control->setParentBitmap(&m_pBackground);
            control->setMidiAwareGlobally(m_pEngine->isMidiAwareGlobally());
            control->setCallback(m_pEngine->getControlCallbacks());
        }
    refreshDropDownGUI();
    Layout();
    m_pLevelsTimer = new wxTimer(this, kLevelsTimerId);
    m_pLevelsTimer->Start(kLevelsTimerMs, wxTIMER_CONTINUOUS);
    SetFocus();
    return loaded;
}

// The same variable serves both knobs. A knob is moved only when the engine delivered a value, so
// a failed read leaves it where it was and never shows a leftover number.
void chainHeaderPanel::OnReflectPresetOnGUI()
{
    float level = 0;
    if (m_pInputLevel != nullptr && m_pEngine->paramFromCoreDefault(kInputLevelParam, level))
        m_pInputLevel->setValue(level);
    if (m_pOutputLevel != nullptr && m_pEngine->paramFromCoreDefault(kOutputLevelParam, level))
        m_pOutputLevel->setValue(level);
}

// Each row carries its id as the extra value, and selection goes by that id, because a row's
// position can shift when entries are added or removed. Both lists must be filled before anything
// is selected. Without a preset manager they stay empty.
void chainHeaderPanel::refreshDropDownGUI()
{
    kwxPresetManager* presets = m_pEngine->getPresetManager();
    if (m_pPrograms != nullptr) {
        m_pPrograms->Clear();
        if (presets != nullptr)
            for (const auto& entry : presets->getCachedPresetNames(m_pEngine->getCurrentlySelectedBank()))
                m_pPrograms->AppendRegular(entry.name, entry.id, false);
    }
    if (m_pBanks != nullptr) {
        m_pBanks->Clear();
        if (presets != nullptr)
            for (const auto& entry : presets->getCachedBankNames())
                m_pBanks->AppendRegular(entry.name, entry.id, false);
    }
    if (m_pPrograms != nullptr) {
        m_pPrograms->SelectByExtra(m_pEngine->getCurrentlySelectedPreset());
        m_pPrograms->Refresh(false);
    }
    if (m_pBanks != nullptr) {
        m_pBanks->SelectByExtra(m_pEngine->getCurrentlySelectedBank());
        m_pBanks->Refresh(false);
    }
}

// ---- levels ---------------------------------------------------------------------------------------------

void chainHeaderPanel::OnTimerDisplayLevels(wxTimerEvent&)
{
    tickLevels();
}

// Besides refreshing the meters, this drives both normalising countdowns, so normalising does not
// end by itself unless the timer runs.
void chainHeaderPanel::tickLevels()
{
    if (m_pInputMeter != nullptr)
        m_pInputMeter->setValue(m_pEngine->getCurrentInputLevelDb());
    if (m_pOutputMeter != nullptr)
        m_pOutputMeter->setValue(m_pEngine->getCurrentOutputLevelDb());
    if (m_pDacMeter != nullptr)
        m_pDacMeter->setValue(m_pEngine->getCurrentDacLevelDb());
    if (m_pLimitLamp != nullptr)
        m_pLimitLamp->setValue(m_pEngine->getCurrentLimiting());
    countDown(m_iNormalizeInputCountdown, m_pNormalizeInput);
    countDown(m_iNormalizeOutputCountdown, m_pNormalizeOutput);
}

void chainHeaderPanel::countDown(int& countdown, kwxPushButton* button)
{
    // The simulated click runs the button's handler at once, which sets -1.
    if (countdown == 0 && button != nullptr)
        button->press(false, true);
    // -1 is the resting state, and the lower bound keeps an idle counter there instead of letting
    // it fall further. After the simulated click the counter is already -1 and stays so.
    countdown = std::max(countdown - 1, -1);
}

void chainHeaderPanel::levelKnob(kwxControl* knob, int param, kwxPushButton* normalizeButton)
{
    m_iLastParamId = param;
    if (knob == nullptr)
        return;
    m_pEngine->paramToCoreDefault(param, knob->getValue());
    // Turning the knob by hand ends normalising on that side.
    if (normalizeButton != nullptr && normalizeButton->isButtonPressed())
        normalizeButton->press(false, true);
}

void chainHeaderPanel::OnKnobInputLevel(wxScrollEvent&)
{
    levelKnob(m_pInputLevel, kInputLevelParam, m_pNormalizeInput);
}

void chainHeaderPanel::OnKnobOutputLevel(wxScrollEvent&)
{
    levelKnob(m_pOutputLevel, kOutputLevelParam, m_pNormalizeOutput);
}

// Runs after the button has changed state and acts on that new state, so one path serves user
// clicks and simulated ones alike. A missing button counts as released.
void chainHeaderPanel::normalize(kwxPushButton* button, bool input)
{
    const bool pressed = button != nullptr && button->isButtonPressed();
    int& countdown = input ? m_iNormalizeInputCountdown : m_iNormalizeOutputCountdown;
    if (pressed) {
        // The old measurement is cleared before normalising is switched on below, so that the new
        // run does not start from earlier levels.
        if (input)
            m_pEngine->resetNormalizeInput();
        else
            m_pEngine->resetNormalizeOutput();
        // With 16 ticks the counter reaches 0 on the 16th, and the 17th releases the button. At
        // 300 ms a tick that is 4.8 to 5.1 seconds after the press, depending on when the first
        // tick falls.
        countdown = kNormalizeTicks;
    } else {
        countdown = -1;
    }
    if (input)
        m_pEngine->doNormalizeInput(pressed);
    else
        m_pEngine->doNormalizeOutput(pressed);
}

void chainHeaderPanel::OnButtonNormalizeInput(wxCommandEvent&)
{
    normalize(m_pNormalizeInput, true);
}

void chainHeaderPanel::OnButtonNormalizeOutput(wxCommandEvent&)
{
    normalize(m_pNormalizeOutput, false);
}

// ---- programs and banks ----------------------------------------------------------------------------------

void chainHeaderPanel::startNameEdit(kwxDropDown* selector)
{
    if (g_nameEditStarter)
        g_nameEditStarter(selector);
    else
        selector->startUserEdit();
}

// Overwrites the selected program, or creates a new one when no row is selected. Bank and program
// ids are read before the refresh, which may change the selection, so a failure message names the
// bank that was actually asked for.
void chainHeaderPanel::saveProgram()
{
    if (m_pBanks == nullptr || m_pPrograms == nullptr)
        return;
    const int bank = m_pBanks->GetSelectionByExtra();
    if (m_pPrograms->getSelected() < 0) {
        if (newProgram() < 0)
            tellFailedSave(bank, -1);
        return;
    }
    const int program = m_pPrograms->GetSelectionByExtra();
    const int id = m_pEngine->savePresetToBank(m_pBanks->GetSelectionByString(), bank,
                                               m_pPrograms->GetSelectionByString(), program);
    refreshDropDownGUI();
    if (id < 0)
        tellFailedSave(bank, program);
}

// The manager only logs a bank it could not write; a factory bank it has
// refused with its own message, and a full bank wrote nothing.
void chainHeaderPanel::tellFailedSave(int bank, int program)
{
    kwxPresetManager* manager = m_pEngine->getPresetManager();
    if (manager == nullptr || bank < manager->getWritableFromBankId() || m_pMainGUI == nullptr)
        return;
    // More programs than the highest id means that each id from 0 up is taken. This applies only
    // to a new program; overwriting one in a full bank needs no free id, so its failure is still
    // reported.
    if (program < 0 && manager->getPresetsInBank(bank) > kwxMaxProgramId)
        return;
    tellUnwrittenBank(bank);
}

void chainHeaderPanel::tellUnwrittenBank(int bank)
{
    // The message takes printf-style arguments, hence the cast to a plain char pointer. The
    // temporary text behind it lives until the call returns.
    if (m_pMainGUI != nullptr)
        m_pMainGUI->kwxMessage(wxOK | wxICON_ERROR, "Could not save file:\n%s",
                               static_cast<const char*>(BANK_FILE_NAME(bank).utf8_str()));
}

int chainHeaderPanel::newProgram()
{
    if (m_pBanks == nullptr)
        return -1;
    // The program id -1 asks for a new entry, and the id returned is the one it received.
    const int id = m_pEngine->savePresetToBank(m_pBanks->GetSelectionByString(), m_pBanks->GetSelectionByExtra(),
                                               wxString("New program"), -1);
    refreshDropDownGUI();
    // The name edit opens only once the new program's row is selected; otherwise it would start on
    // whichever row was current.
    if (id >= 0 && m_pPrograms != nullptr && m_pPrograms->SelectByExtra(id))
        startNameEdit(m_pPrograms);
    return id;
}

// Stores the current chain as a program in the selected bank, and passes the bank selector's text
// along with the bank's id. This is also what a text event from the bank selector runs.
void chainHeaderPanel::saveBank()
{
    if (m_pBanks == nullptr)
        return;
    // Without a selected program the chain goes into a new program, so no
    // stored program is overwritten under an empty name.
    const bool selected = m_pPrograms != nullptr && m_pPrograms->getSelected() >= 0;
    const int bank = m_pBanks->GetSelectionByExtra();
    const int program = selected ? m_pPrograms->GetSelectionByExtra() : -1;
    const int id = m_pEngine->savePresetToBank(m_pBanks->GetSelectionByString(), bank,
                                               selected ? m_pPrograms->GetSelectionByString() : wxString("New program"),
                                               program);
    refreshDropDownGUI();
    if (id < 0)
        tellFailedSave(bank, program);
}

void chainHeaderPanel::OnButtonSaveProgram(wxCommandEvent&)
{
    saveProgram();
}

void chainHeaderPanel::OnProgramNameUpdated(wxCommandEvent&)
{
    saveProgram();
}

void chainHeaderPanel::OnButtonNewProgram(wxCommandEvent&)
{
    newProgram();
}

void chainHeaderPanel::OnButtonSaveBank(wxCommandEvent&)
{
    saveBank();
}

void chainHeaderPanel::OnBankNameUpdated(wxCommandEvent&)
{
    saveBank();
}

void chainHeaderPanel::OnButtonDeleteProgram(wxCommandEvent&)
{
    // Nothing selected: nothing to delete, and the chain stays.
    if (m_pEngine->getCurrentlySelectedPreset() < 0)
        return;
    m_pEngine->clearProgram(false);
    refreshDropDownGUI();
}

void chainHeaderPanel::OnClearPreset(wxCommandEvent&)
{
    // Unlike deleting, this needs no selected program, and it passes true where deleting passes
    // false.
    m_pEngine->clearProgram(true);
    refreshDropDownGUI();
}

void chainHeaderPanel::OnButtonExportProgram(wxCommandEvent&)
{
    m_pEngine->exportProgram(m_pEngine->OnGetProgramFileSuffix());
}

void chainHeaderPanel::OnButtonImportProgram(wxCommandEvent&)
{
    const int id = m_pEngine->importProgram(m_pEngine->OnGetProgramFileSuffix());
    // On -1 both the selectors and the chain stay as they are. Otherwise the list is refilled
    // before loading, so that it already has a row for the imported program.
    if (id == -1)
        return;
    refreshDropDownGUI();
    m_pEngine->loadProgram(id);
}

void chainHeaderPanel::OnButtonDeleteBank(wxCommandEvent&)
{
    if (m_pMainGUI == nullptr)
        return;
    const int answer =
        m_pMainGUI->kwxMessage(wxYES_NO | wxICON_QUESTION, "Do you wish the delete the current bank from disk?\n"
                                                           "This cannot be undone!");
    // Anything but a clear yes, including closing the question, keeps the bank.
    if (answer != wxYES)
        return;
    m_pEngine->deleteBank(-1);
    refreshDropDownGUI();
}

void chainHeaderPanel::OnButtonNewBank(wxCommandEvent&)
{
    const int bank = m_pEngine->newBank();
    refreshDropDownGUI();
    // Without a new bank the edit would rename the current one.
    if (bank >= 0) {
        // The edit starts on the row the refresh selected, which is the engine's current bank.
        // This relies on newBank having made the new bank current.
        if (m_pBanks != nullptr)
            startNameEdit(m_pBanks);
        return;
    }
    // With every id taken there is no bank to create; with one still free
    // its file could not be written.
    kwxPresetManager* manager = m_pEngine->getPresetManager();
    const int wanted = manager != nullptr ? manager->nextNewBankId() : -1;
    if (wanted >= 0)
        tellUnwrittenBank(wanted);
}

void chainHeaderPanel::OnButtonExportBank(wxCommandEvent&)
{
    m_pEngine->exportBank();
}

void chainHeaderPanel::OnButtonImportBank(wxCommandEvent&)
{
    m_pEngine->importBank();
    refreshDropDownGUI();
}

void chainHeaderPanel::OnComboProgram(wxCommandEvent&)
{
    // No row may be selected, and then there is no id to load. The id stored with the row is
    // passed, not the row's position.
    if (m_pPrograms != nullptr && m_pPrograms->getSelected() >= 0)
        m_pEngine->loadProgram(m_pPrograms->GetSelectionByExtra());
}

void chainHeaderPanel::OnComboBank(wxCommandEvent&)
{
    if (m_pBanks != nullptr && m_pBanks->getSelected() >= 0)
        m_pEngine->selectBank(m_pBanks->GetSelectionByExtra());
}

// ---- help, options, about ---------------------------------------------------------------------------------

void chainHeaderPanel::OnButtonHelpFile(wxCommandEvent&)
{
    const wxString name = m_pEngine->getHelpFile();
    const wxString language = g_localeName ? g_localeName() : systemLocaleName();
    KWX_LOG(ULX_LOG_VERBOSE, "Canonical language code is %s", static_cast<const char*>(language.utf8_str()));
    const wxString path = kvnLocalisedHelpPath(g_resourceDirectory, name, language);
    // The answer may come after the panel has gone: then nobody is told.
    wxWeakRef<chainHeaderPanel> self(this);
    // The name is captured by value because this handler may have returned long before the
    // callback runs.
    auto failed = [self, name] {
        if (self && self->m_pMainGUI != nullptr)
            self->m_pMainGUI->kwxMessage(wxOK,
                                         "Could not open the help file: %s\n\nPlease install an appropriate reader.",
                                         static_cast<const char*>(name.utf8_str()));
    };
    // An installed opener answers at once with true or false, so failure is reported here; the
    // system viewer is given the callback, as its result can come later.
    if (!g_helpOpener)
        kvnOpenWithSystemViewer(path, failed);
    else if (!g_helpOpener(path))
        failed();
}

void chainHeaderPanel::OnButtonOptions(wxCommandEvent&)
{
    KWX_SCOPE("OnButtonOptions");
    {
        // The inner block destroys the dialog before the options are applied. The engine has to be
        // set before ShowModal, which blocks until the dialog is closed.
        Kvnoptions dialog(this, kOptionsDialogId, wxGetTranslation("Options..."), wxDefaultPosition, wxSize(400, 300),
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        dialog.setPlugin(m_pEngine);
        dialog.ShowModal();
    }
    // The dialog's result is not looked at, so the options are applied however it was closed. This
    // comes before followGuiSize, which needs the new height in place.
    m_pEngine->applyAllOptions();
    // A new rack height shows at once.
    if (kwxGenericGUI* gui = getMainGUI())
        gui->followGuiSize();
}

void chainHeaderPanel::OnButtonAbout(wxCommandEvent&)
{
    m_pEngine->OnOpenAbout(this);
}
