/*
 * Lets the user pick an impulse file and adjust how it is played. A file comes either from the
 * drop-down, filled from the shared impulse folder, or from Load, which asks the chooser for a
 * path. Both routes send a relative flag and then a name, and OnReflectPresetOnGUI uses the same
 * pair to decide how the drop-down shows the file. The two type knobs also restart the engine's
 * processing after sending their value.
 */
#include "convolver_gui.h"

#include "II_miscNativeAccess.h"
#include "kvnImpulseLibrary.h"
#include "kwxControl.h"
#include "kwxDirectories.h"
#include "kwxDropDown.h"
#include "kwxMessage.h"
#include "kwxPushButton.h"
#include "ulxLog.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

wxString g_importIrDirectory;

namespace {

constexpr int kName = 116;
constexpr int kHalfRate = 117;
constexpr int kRelative = 118;
constexpr int kHiRes = 119;
constexpr int kBass = 150;
constexpr int kTreble = 152;
constexpr int kTypeA = 173;
constexpr int kTypeB = 174;

wxString dialogChooser(wxWindow* parent, const wxString& start)
{
    wxFileDialog dialog(parent, "Load impulse files", start, wxString(),
                        "Impulse files (*.wav, *.ewav)|*.wav;*.WAV;*.ewav;*.EWAV",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancelling gives an empty path, which OnButtonLoad takes as nothing to do.
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

convolver_gui::Chooser& chooser()
{
    // Being a static local, the chooser is created on first use and shared by all the panels, so
    // setFileChooser affects those already open too.
    static convolver_gui::Chooser c = &dialogChooser;
    return c;
}

} // namespace

void convolver_gui::setFileChooser(Chooser c)
{
    // An empty function restores the standard dialog, so the stored chooser can be called without
    // a test.
    chooser() = c ? std::move(c) : Chooser(&dialogChooser);
}

convolver_gui::convolver_gui(kwxGenericGUI* mainGUI, II_miscCoreAccess* core, II_miscNativeAccess* engine,
                             wxPoint& position)
    : kvnModulePanel(mainGUI, core, engine, position)
{
}

wxString convolver_gui::OnGetBackgroundBitmap()
{
    return "convolver_background.jpg";
}

bool convolver_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadPanel("IDS_CONVOLVER_GUI");
    m_halfRate = control<kwxPushButton>("IDS_FORCE_DOWNSAMPLING");
    m_hiRes = control<kwxPushButton>("IDS_HIRES");
    m_load = control<kwxControl>("IDS_LOAD");
    m_files = control<kwxDropDown>("IDS_DROPDOWN_FILES");
    m_bass = control<kwxControl>("IDS_BASS");
    m_treble = control<kwxControl>("IDS_TREBLE");
    m_typeA = control<kwxControl>("IDS_TYPE_A");
    m_typeB = control<kwxControl>("IDS_TYPE_B");
    bindButton("IDS_LOAD", &convolver_gui::OnButtonLoad);
    bindButton("IDS_FORCE_DOWNSAMPLING", &convolver_gui::OnButtonForceDownsampling);
    bindButton("IDS_HIRES", &convolver_gui::OnButtonHiRes);
    Bind(wxEVT_COMMAND_COMBOBOX_SELECTED, &convolver_gui::OnDropDownFiles, this, XRCID("IDS_DROPDOWN_FILES"));
    bindKnob("IDS_BASS", &convolver_gui::OnKnobBass);
    bindKnob("IDS_TREBLE", &convolver_gui::OnKnobTreble);
    bindKnob("IDS_TYPE_A", &convolver_gui::OnKnobTypeA);
    bindKnob("IDS_TYPE_B", &convolver_gui::OnKnobTypeB);
    // Has to follow the lookup of m_files, because enumerateFiles returns at once while that
    // pointer is null.
    enumerateFiles(g_sharedDirectory + "/impulses");
    if (m_load != nullptr)
        m_load->setToolTipText("Load external *.wav IR file. (Only the file name will be stored in preset.)\n"
                                   "Please consider copying the file(s) or directory directly into\n\n" +
                                   g_resourceDirectory + wxFileName::GetPathSeparator() +
                                   "impulses\n\ninstead of using \"Load\".",
                               false);
    Layout();
    return loaded;
}

void convolver_gui::enumerateFiles(const wxString& directory)
{
    if (m_files == nullptr)
        return;
    m_files->dropdownCorrespondsToDirectory(directory);
    for (const KvnImpulseEntry& e : kvnListImpulseLibrary(directory))
        m_files->AppendWithPath(e.text, e.path, 0, false);
}

void convolver_gui::OnReflectPresetOnGUI()
{
    showToggle(m_hiRes, kHiRes);
    showToggle(m_halfRate, kHalfRate);
    bool relative = false;
    wxString name;
    paramFromCore(kRelative, relative);
    paramFromCore(kName, name);
    if (m_files != nullptr) {
        // A relative name belongs to the library and is selected by its path. Any other is shown
        // as text with no entry selected, as OnButtonLoad does for a file it has just loaded.
        if (relative)
            m_files->SelectByPath(name);
        else
            m_files->UnselectWithString(name);
    }
    float value = 0.0f;
    const std::pair<kwxControl*, int> knobs[] = {{m_bass, kBass}, {m_treble, kTreble}, {m_typeA, kTypeA}, {m_typeB, kTypeB}};
    for (auto [knob, id] : knobs)
        showKnob(knob, id, value);
}

void convolver_gui::OnButtonLoad(wxCommandEvent&)
{
    KWX_SCOPE("convolver_gui::OnButtonLoad");
    // The start folder is filled in on the first Load and not at start-up, so g_sharedDirectory is
    // read only when it is needed.
    if (g_importIrDirectory.empty())
        g_importIrDirectory = g_sharedDirectory + "/impulses";
    const wxString path = chooser()(this, g_importIrDirectory);
    if (path.empty())
        return;
    // Tested before anything is sent, so a refused path leaves the current impulse, the drop-down
    // and the remembered folder as they were.
    if (!kvnImpulseNameFits(path)) {
        // Cut to fit, the name would point at another file or none.
        kwxMessage(0x204, "The path of this file is too long to be stored in a preset (at most %d characters):\n\"%s\"",
                   KVN_IMPULSE_NAME_MAX_UNITS, static_cast<const char*>(path.utf8_str()));
        return;
    }
    // The flag goes before the name here too, for the reason given in OnDropDownFiles: the reload
    // set off by the name must already see that this path is not relative.
    paramToCore(kRelative, false, false);
    paramToCore(kName, path, false);
    if (m_files != nullptr)
        m_files->UnselectWithString(path);
    // Reached only after an accepted file, so a cancelled or refused choice does not move the
    // folder of the next Load.
    g_importIrDirectory = wxFileName(path).GetPath();
}

void convolver_gui::OnButtonForceDownsampling(wxCommandEvent&)
{
    sendToggle(m_halfRate, kHalfRate, false);
}

void convolver_gui::OnButtonHiRes(wxCommandEvent&)
{
    sendToggle(m_hiRes, kHiRes, false);
}

void convolver_gui::OnDropDownFiles(wxCommandEvent&)
{
    if (m_files == nullptr)
        return;
    // The module reloads on the name and reads the relative flag then: flag first.
    paramToCore(kRelative, true, false);
    // Sends the entry's path, not its visible text; it is what SelectByPath is later given to find
    // the entry again.
    paramToCore(kName, m_files->GetSelectionByPath(), false);
}

void convolver_gui::restartWithFadeIn()
{
    // Without an engine there is nothing to restart; the knob's value has already been sent by
    // then.
    if (m_pEngine == nullptr)
        return;
    // The two calls belong together: the first asks for processing to be skipped, the second lifts
    // that again. Leaving out the second would leave the skip in force.
    m_pEngine->doSkipProcessing(false, true);
    m_pEngine->dontSkipProcessing();
}

void convolver_gui::OnKnobBass(wxScrollEvent&) { sendKnob(m_bass, kBass); }
void convolver_gui::OnKnobTreble(wxScrollEvent&) { sendKnob(m_treble, kTreble); }

void convolver_gui::OnKnobTypeA(wxScrollEvent&)
{
    // The value is sent before the restart, so that processing resumes with the new setting.
    sendKnob(m_typeA, kTypeA);
    restartWithFadeIn();
}

void convolver_gui::OnKnobTypeB(wxScrollEvent&)
{
    sendKnob(m_typeB, kTypeB);
    restartWithFadeIn();
}
