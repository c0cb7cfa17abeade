#pragma once
// The fixed panel at the top of the rack: input and output level with their
// normalise buttons, the level meters and limiter lamp, the program and bank
// selectors with their buttons, clearing the chain, options, help and about.
// It has no module core: levels are the engine's default parameters 202 and
// 28, programs and banks go through the engine and its preset manager.
//
// Threads: GUI thread only. The audio thread's normalising reaches the panel
// through the base's pending-reflect flag, never by a call into it.
#include "kwxModulePanel.h"

#include <functional>
#include <wx/timer.h>

class kwxControl;
class kwxDropDown;
class kwxPushButton;

class chainHeaderPanel : public kwxModulePanel
{
public:
    static constexpr int kInputLevelParam = 202;
    static constexpr int kOutputLevelParam = 28;
    static constexpr int kLevelsTimerId = 101;
    static constexpr int kLevelsTimerMs = 300;
    static constexpr int kNormalizeTicks = 16;
    static constexpr int kOptionsDialogId = 10133;
    static constexpr int kOptionsImageQuality = 96;
    static constexpr int kOptionsImageRealtime = 88;

    chainHeaderPanel(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine, wxPoint& position);
    ~chainHeaderPanel() override;

    int OnGetButtonsMask() override;
    wxString OnGetBackgroundBitmap() override;
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    // Refills both selectors from the preset manager's name cache and selects
    // the engine's current bank and program.
    void refreshDropDownGUI();

    // One tick of the levels timer (the timer calls it every 300 ms).
    void tickLevels();

    // Read-outs for the product, the screenshots and tests.
    kwxControl* inputKnob() const { return m_pInputLevel; }
    kwxControl* outputKnob() const { return m_pOutputLevel; }
    kwxPushButton* normalizeInputButton() const { return m_pNormalizeInput; }
    kwxPushButton* normalizeOutputButton() const { return m_pNormalizeOutput; }
    kwxDropDown* programSelector() const { return m_pPrograms; }
    kwxDropDown* bankSelector() const { return m_pBanks; }
    kwxControl* limitLamp() const { return m_pLimitLamp; }
    wxTimer* levelsTimer() const { return m_pLevelsTimer; }
    int inputCountdown() const { return m_iNormalizeInputCountdown; }
    int outputCountdown() const { return m_iNormalizeOutputCountdown; }

    // The in-place name edit a new program or bank starts (tests replace the
    // modal editor); an empty function restores the selector's own editor.
    using NameEditStarter = std::function<void(kwxDropDown* selector)>;
    static NameEditStarter setNameEditStarter(NameEditStarter starter);

    // Handlers, public so that the screenshots and tests can drive them.
    void OnTimerDisplayLevels(wxTimerEvent& event);
    void OnKnobInputLevel(wxScrollEvent& event);
    void OnKnobOutputLevel(wxScrollEvent& event);
    void OnButtonNormalizeInput(wxCommandEvent& event);
    void OnButtonNormalizeOutput(wxCommandEvent& event);
    void OnButtonSaveProgram(wxCommandEvent& event);
    void OnButtonNewProgram(wxCommandEvent& event);
    void OnButtonExportProgram(wxCommandEvent& event);
    void OnButtonImportProgram(wxCommandEvent& event);
    void OnButtonDeleteProgram(wxCommandEvent& event);
    void OnButtonHelpFile(wxCommandEvent& event);
    void OnButtonAbout(wxCommandEvent& event);
    void OnButtonOptions(wxCommandEvent& event);
    void OnButtonSaveBank(wxCommandEvent& event);
    void OnButtonDeleteBank(wxCommandEvent& event);
    void OnButtonNewBank(wxCommandEvent& event);
    void OnButtonExportBank(wxCommandEvent& event);
    void OnButtonImportBank(wxCommandEvent& event);
    void OnComboProgram(wxCommandEvent& event);
    void OnComboBank(wxCommandEvent& event);
    void OnClearPreset(wxCommandEvent& event);
    void OnProgramNameUpdated(wxCommandEvent& event);
    void OnBankNameUpdated(wxCommandEvent& event);

private:
    void levelKnob(kwxControl* knob, int param, kwxPushButton* normalize);
    void normalize(kwxPushButton* button, bool input);
    void countDown(int& countdown, kwxPushButton* button);
    void saveProgram();
    // The program id the chain went to, -1 when it was not saved.
    int newProgram();
    // program -1: a new program was asked for.
    void tellFailedSave(int bank, int program);
    void tellUnwrittenBank(int bank);
    void saveBank();
    void startNameEdit(kwxDropDown* selector);

    kwxControl* m_pInputLevel = nullptr;
    kwxControl* m_pOutputLevel = nullptr;
    kwxPushButton* m_pNormalizeInput = nullptr;
    kwxPushButton* m_pNormalizeOutput = nullptr;
    kwxDropDown* m_pPrograms = nullptr;
    kwxDropDown* m_pBanks = nullptr;
    kwxControl* m_pInputMeter = nullptr;
    kwxControl* m_pOutputMeter = nullptr;
    kwxControl* m_pLimitLamp = nullptr;
    kwxControl* m_pDacMeter = nullptr;
    wxTimer* m_pLevelsTimer = nullptr;
    int m_iNormalizeInputCountdown = -1;
    int m_iNormalizeOutputCountdown = -1;

    wxDECLARE_EVENT_TABLE();
};

// Opening the user guide: the system's viewer for a path (false when nothing
// can open it), and the name of the user's language ("es_ES"). Replaceable for
// tests; an empty function restores the toolkit's.
using kvnHelpOpener = std::function<bool(const wxString& path)>;
using kvnLocaleName = std::function<wxString()>;
kvnHelpOpener kvnSetHelpOpener(kvnHelpOpener opener);
kvnLocaleName kvnSetLocaleName(kvnLocaleName name);

// The help file to open for a language: the resource directory's file with
// "_esp" (Spanish) or "_fr" (French) before the extension when that file
// exists, else the plain file.
wxString kvnLocalisedHelpPath(const wxString& resourceDirectory, const wxString& name, const wxString& language);

// Opens a file with the system's viewer without waiting: the desktop's opener
// (xdg-open), else the open command of the file's type. `failed` runs (on the
// GUI thread, later when the opener has to end first) when nothing opened it:
// no type known, an opener that did not start, or one that ended with a
// failure status (no reader for the file).
void kvnOpenWithSystemViewer(const wxString& path, std::function<void()> failed);
