#include "mainFrame.h"

#include "Audiodevices.h"
#include "II_miscNativeAccess.h"
#include "Mididevices.h"
#include "MyApp.h"
#include "chainHeaderPanel.h"
#include "kwxAtomicWrite.h"
#include "kwxBitmap.h"
#include "kwxDirectories.h"
#include "kwxFormatWrapper.h"
#include "kwxLiveSettings.h"
#include "kwxMessage.h"
#include "kwxPref.h"
#include "kwxSplash.h"
#include "ulxLog.h"

#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/dialog.h>
#include <wx/imagbmp.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mimetype.h>
#include <wx/modalhook.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace {
constexpr int kTimerMidi = 100;
constexpr int kTimerStartAudio = 101;
constexpr int kTimerCpu = 103;
constexpr int kCustomMenus = 8;

bool logActive()
{
    return IsUlxLoggingEnabled() && isPBLogRunning();
}

int menuId(const std::string& name)
{
    if (name == "wxID_EXIT")
        return wxID_EXIT;
    if (name == "wxID_ABOUT")
        return wxID_ABOUT;
    return wxXmlResource::GetXRCID(name.c_str());
}

wxMenu* buildMenu(const std::vector<kwxLiveMenuItem>& items)
{
    auto* menu = new wxMenu;
    for (const kwxLiveMenuItem& item : items)
        menu->Append(menuId(item.id), wxString::FromUTF8(item.label), wxString::FromUTF8(item.help));
    return menu;
}
} // namespace

mainFrame::mainFrame(const wxString& title, kwxFormatWrapper& wrapper, kwxPref& prefs)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN, "frame"),
      m_title(title), m_wrapper(wrapper), m_prefs(prefs), m_audio(m_audioApi, prefs, wrapper),
      m_midi(m_midiApi, prefs, wrapper), m_cpuTimer(this, kTimerCpu)
{
    // A damaged or oversized icon file only leaves the window without one.
    const wxIconBundle icons = kwxLoadIconFile(g_resourceDirectory + "/skins/live.ico");
    if (!icons.IsEmpty())
        SetIcons(icons);

    auto* bar = new wxMenuBar;
    bar->Append(buildMenu(kwxLiveFileMenu(logActive())), "&File");
    bar->Append(buildMenu(kwxLiveHelpMenu()), "&Help");
    m_wrapper.filterFrameMenu(bar);
    SetMenuBar(bar);

    Bind(wxEVT_MENU, &mainFrame::OnQuit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &mainFrame::OnAbout, this, wxID_ABOUT);
    for (int n = 0; n < kCustomMenus; ++n)
        Bind(wxEVT_MENU, &mainFrame::OnCustomMenu, this, wxXmlResource::GetXRCID(wxString::Format("IDS_CUSTOM_MENU_%d", n)));
    for (auto type : {wxEVT_MENU, wxEVT_BUTTON}) {
        Bind(type, &mainFrame::OnAudioDevices, this, wxXmlResource::GetXRCID("IDS_AUDIO_DEVICES"));
        Bind(type, &mainFrame::OnMidiDevices, this, wxXmlResource::GetXRCID("IDS_MIDI_DEVICES"));
        Bind(type, &mainFrame::OnUserguide, this, wxXmlResource::GetXRCID("IDS_USERGUIDE"));
        Bind(type, &mainFrame::OnWebsite, this, wxXmlResource::GetXRCID("IDS_WEBSITE"));
    }
    Bind(wxEVT_MENU, &mainFrame::OnMidiMap, this, wxXmlResource::GetXRCID("IDS_MIDI_MAP"));
    Bind(wxEVT_MENU, &mainFrame::OnSaveSnapshots, this, wxXmlResource::GetXRCID("IDS_SAVE_SNAPSHOTS"));
    Bind(wxEVT_TIMER, &mainFrame::OnCheckMidiEvents, this, kTimerMidi);
    Bind(wxEVT_TIMER, &mainFrame::OnTimerStartAudio, this, kTimerStartAudio);
    Bind(wxEVT_TIMER, &mainFrame::OnTimerCPU, this, kTimerCpu);
    Bind(wxEVT_CLOSE_WINDOW, &mainFrame::OnCloseWindow, this);

    m_dialogs = std::make_unique<mainFrameDialogs>(this);
    // It shows this window after 2 s (also when it closes early or cannot
    // load its picture) and closes itself after 6 s or at a click.
    new kwxSplash(this, g_resourceDirectory + "/skins/splash.jpg", 2000, 6000);
    m_hasSplash = g_pKwxSplash != nullptr;
    if (g_pKwxSplash != nullptr)
        kwxMessageBoxAllergy(g_pKwxSplash);
    II_miscNativeAccess& engine = m_wrapper;
    // The wrapper answers the precision with a fixed false: the engine knows.
    II_miscNativeAccess* current = m_wrapper.getCurrentEngine();
    const bool quality = current != nullptr && current->isRunningQualityMode();
    for (const std::string& line :
         kwxLiveSplashLines(std::string(engine.getProductString().utf8_str()), quality,
                            m_audioApi.versionNumber(), std::string(engine.getAboutCredits().utf8_str()),
                            std::string(engine.getAboutCopyrights().utf8_str()), logActive()))
        say(line, false);
    m_audio.setSplash([this](const std::string& text, bool replace) { say(text, replace); });
    m_midi.setSplash([this](const std::string& text, bool replace) { say(text, replace); });

    doSystemsCheck();

    m_startTimer = new wxTimer(this, kTimerStartAudio);
    if (!m_startTimer->StartOnce(2500))
        KWX_LOG(ULX_LOG_ERROR, "Could not start timer");

    m_wrapper.setExternalSampleRate(44100.0f);
    m_wrapper.setChannels(2);
    m_cpuTimer.Start(250);
}

mainFrame::~mainFrame()
{
    m_dialogs.reset();
    releaseDevices();
    if (g_pApp != nullptr) {
        g_pApp->streamWasLost = g_pApp->streamWasLost || m_audio.streamWasLost();
        g_pApp->frame = nullptr;
    }
}

void mainFrame::releaseDevices()
{
    if (m_released)
        return;
    m_released = true;
    m_cpuTimer.Stop();
    delete m_startTimer;
    m_startTimer = nullptr;
    if (m_midiTimer != nullptr) {
        m_midiTimer->Stop();
        delete m_midiTimer;
        m_midiTimer = nullptr;
    }
    m_audio.stopAudio();
    m_audio.unprepareAudioSubSystem();
    m_midi.stopMidi();
    m_midi.unprepareMidiSubSystem();
}

void mainFrame::showWhenNoSplash()
{
    if (!m_hasSplash)
        Show();
}

void mainFrame::say(const std::string& text, bool replaceLast)
{
    if (g_pKwxSplash == nullptr)
        return;
    const wxString line = wxString::FromUTF8(text.c_str());
    if (replaceLast)
        g_pKwxSplash->replaceSomething(line);
    else
        g_pKwxSplash->saySomething(line);
}

void mainFrame::doSystemsCheck()
{
    const kwxLiveSystemsCheckResult result = kwxLiveSystemsCheck();
    say(std::string(wxString::Format("Systems check %ld ms.", result.milliseconds).utf8_str()), false);
}

void mainFrame::OnQuit(wxCommandEvent&)
{
    Close(true);
}

void mainFrame::OnAbout(wxCommandEvent&)
{
    m_wrapper.OnOpenAbout(this);
}

void mainFrame::OnCustomMenu(wxCommandEvent& event)
{
    for (int n = 0; n < kCustomMenus; ++n)
        if (event.GetId() == wxXmlResource::GetXRCID(wxString::Format("IDS_CUSTOM_MENU_%d", n)))
            m_wrapper.processCustomMenuCommand(n);
}

void mainFrame::OnMidiMap(wxCommandEvent&)
{
    m_wrapper.dialogMidiMap(this, -1, -1);
}

void mainFrame::OnSaveSnapshots(wxCommandEvent&)
{
    m_wrapper.saveSnapshotOfModules();
    wxString folder = g_sharedDirectory;
    kwxShaveOffToSlash(folder);
    folder += "/docs/skins";
    if (!wxDirExists(folder))
        return;
    const std::string credits(m_wrapper.getAboutCredits().utf8_str());
    const std::string copyrights(m_wrapper.getAboutCopyrights().utf8_str());
    kwxAtomicWrite(folder + "/credits.txt", credits.data(), credits.size());
    kwxAtomicWrite(folder + "/copyrights.txt", copyrights.data(), copyrights.size());
}

void mainFrame::OnUserguide(wxCommandEvent&)
{
    const wxString guide = g_sharedDirectory + "/userguide.pdf";
    if (wxFileExists(guide))
        kvnOpenWithSystemViewer(guide, [] {
            kwxMessage(wxOK, "Could not open the help file: %s\n\nPlease install an appropriate reader.",
                       "userguide.pdf");
        });
}

void mainFrame::OnWebsite(wxCommandEvent&)
{
    wxLaunchDefaultBrowser(kLiveWebsite);
}

void mainFrame::OnTimerCPU(wxTimerEvent&)
{
    // Re-armed first: the toolkit does not fire a timer again while its
    // handler runs, and pollCpu may hold a message box open (a lost device).
    m_cpuTimer.Stop();
    m_cpuTimer.Start(250);
    const float load = m_audio.pollCpu();
    m_wrapper.SayCPU(load);
    const wxString title = wxString::FromUTF8(kwxLiveCpuTitle(std::string(m_title.utf8_str()), load));
    if (GetTitle() != title)
        SetTitle(title);
    keepWatchingCloseBox();
}

void mainFrame::OnTimerStartAudio(wxTimerEvent&)
{
    // A message raised at start (damaged preferences) is answered before the
    // device dialog can come over it.
    if (isAnyKwxMessageBoxOpened() && m_startTimer != nullptr) {
        if (!m_startWaited)
            KWX_LOG(ULX_LOG_STATUS, "The audio start waits for a message to be answered");
        m_startWaited = true;
        m_startTimer->StartOnce(200);
        return;
    }
    delete m_startTimer;
    m_startTimer = nullptr;
    m_audio.setDeviceDialog([this] { runAudioDialog(); });
    m_audio.prepareAudioSubSystem();
    m_audio.startAudio();
    m_midi.prepareMidiSubSystem();
    if (m_midi.startMidi())
        startMidiTimer(true);
    ++m_audioStarts;
}

void mainFrame::startMidiTimer(bool oneShot)
{
    if (m_midiTimer == nullptr)
        m_midiTimer = new wxTimer(this, kTimerMidi);
    if (!m_midiTimer->Start(kwxLiveMidi::kPollMilliseconds, oneShot ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS))
        KWX_LOG(ULX_LOG_ERROR, "Could not start timer");
}

void mainFrame::OnCheckMidiEvents(wxTimerEvent&)
{
    if (m_midiTimer == nullptr)
        return;
    m_midiTimer->Stop();
    m_midi.pollMidi();
    startMidiTimer(false);
}

// The splash stays on top: a device dialog opened under it (the first start)
// could be neither seen nor clicked. It goes, as it does for a message box.
void mainFrame::closeSplash()
{
    if (kwxSplash* splash = g_pKwxSplash) {
        splash->Hide();
        splash->Destroy();
    }
}

void mainFrame::runAudioDialog()
{
    closeSplash();
    Audiodevices dialog(this, 10000, "Audio devices", wxDefaultPosition, wxSize(300, 16),
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.setup(m_audio);
    dialog.ShowModal();
    // Also when start-up opens the dialog (void devices): the choice must
    // survive to the next start.
    m_prefs.setInt(kLiveKeyTech, m_audio.technology());
    m_prefs.setInt(kLiveKeyDeviceIn, m_audio.deviceIn());
    m_prefs.setInt(kLiveKeyDeviceOut, m_audio.deviceOut());
    m_prefs.setInt(kLiveKeySampleRate, m_audio.sampleRate());
    m_prefs.setInt(kLiveKeyBufferMultiplier, m_audio.bufferMultiplier());
}

void mainFrame::OnAudioDevices(wxCommandEvent&)
{
    KWX_LOG(ULX_LOG_VERBOSE, "Before Audiodevices dialog. in: %d, out: %d, api: %d", m_audio.deviceIn(),
            m_audio.deviceOut(), m_audio.technology());
    m_audio.runDeviceDialog([this] { runAudioDialog(); });
    ++m_audioStarts;
    KWX_LOG(ULX_LOG_VERBOSE, "After Audiodevices dialog. in: %d, out: %d, api: %d", m_audio.deviceIn(),
            m_audio.deviceOut(), m_audio.technology());
}

void mainFrame::OnMidiDevices(wxCommandEvent&)
{
    closeSplash();
    {
        Mididevices dialog(this, 10000, "MIDI devices", wxDefaultPosition, wxSize(300, -1),
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        dialog.setup(m_midi);
        dialog.ShowModal();
    }
    m_prefs.setInt(kLiveKeyMidiIn, m_midi.device());
    if (m_midi.stopMidi() && m_midiTimer != nullptr) {
        m_midiTimer->Stop();
        delete m_midiTimer;
        m_midiTimer = nullptr;
    }
    if (m_midi.startMidi())
        startMidiTimer(true);
}

// ---- closing under running dialogs ----

// The modal dialogs running now, outermost first, and the window manager's
// close of the main window while they run: the toolkit drops that close (the
// window is disabled, the dialog holds the grab), so it is caught as it
// arrives.
class mainFrameDialogs : public wxModalDialogHook
{
public:
    explicit mainFrameDialogs(mainFrame* frame) : m_frame(frame) { Register(); }
    ~mainFrameDialogs() override { watchCloseBox(false); }

    std::vector<wxDialog*> stack;

    // As the plug-in's hosting ends its dialogs: a native GTK dialog through
    // its response (it runs a loop of its own), one of ours by EndModal.
    static void end(wxDialog* dialog)
    {
        if (!dialog->IsModal()) {
            GtkWidget* widget = dialog->GetHandle();
            if (widget != nullptr && GTK_IS_DIALOG(widget))
                gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
            return;
        }
        dialog->EndModal(wxID_CANCEL);
    }

    // While dialogs run, the main window's close reaches us before GTK, which
    // would give it to the dialog's grab and drop it. The toolkit sets GTK's
    // own handler back after a yield, so a running dialog sets ours again
    // (the main window's timer asks every tick).
    void watchCloseBox(bool on)
    {
        if (on == m_watching && !on)
            return;
        m_watching = on;
        if (on)
            gdk_event_handler_set(&mainFrameDialogs::onEvent, this, nullptr);
        else
            gdk_event_handler_set(&mainFrameDialogs::toGtk, nullptr, nullptr);
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        // The window is going: what would open on it does not.
        if (m_frame->closeWaitsForDialogs()) {
            KWX_LOG(ULX_LOG_STATUS, "The main window is closing: a dialog is not opened");
            return wxID_CANCEL;
        }
        stack.push_back(dialog);
        watchCloseBox(true);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        auto it = std::find(stack.begin(), stack.end(), dialog);
        if (it == stack.end())
            return;
        stack.erase(it);
        if (stack.empty())
            watchCloseBox(false);
        m_frame->dialogReturned();
    }

private:
    static void toGtk(GdkEvent* event, gpointer) { gtk_main_do_event(event); }
    static void onEvent(GdkEvent* event, gpointer data)
    {
        auto* self = static_cast<mainFrameDialogs*>(data);
        if (event->type == GDK_DELETE && !self->stack.empty()) {
            GtkWidget* widget = self->m_frame->GetHandle();
            if (widget != nullptr && event->any.window != nullptr &&
                event->any.window == gtk_widget_get_window(widget)) {
                KWX_LOG(ULX_LOG_STATUS, "The main window is closed while a dialog runs: the dialogs end first");
                self->m_frame->Close(false);
                return;
            }
        }
        gtk_main_do_event(event);
    }

    mainFrame* m_frame;
    bool m_watching = false;
};

bool mainFrame::dialogsRunning() const
{
    return m_dialogs != nullptr && !m_dialogs->stack.empty();
}

void mainFrame::keepWatchingCloseBox()
{
    if (m_dialogs != nullptr && !m_dialogs->stack.empty())
        m_dialogs->watchCloseBox(true);
}

bool mainFrame::endDialogsFirst()
{
    if (m_dialogs == nullptr || m_dialogs->stack.empty())
        return false;
    if (!m_closeWaits)
        KWX_LOG(ULX_LOG_STATUS, "Closing: %d dialog(s) end first", static_cast<int>(m_dialogs->stack.size()));
    m_closeWaits = true;
    // Only the running loop can be told to end: the innermost now, each outer
    // one when the loop inside it has returned (dialogReturned).
    mainFrameDialogs::end(m_dialogs->stack.back());
    return true;
}

void mainFrame::dialogReturned()
{
    if (!m_closeWaits)
        return;
    if (endDialogsFirst())
        return;
    m_closeWaits = false;
    m_closing = true;
    // Once the caller of the last dialog has unwound, in the main loop.
    CallAfter([this] { Close(true); });
}

void mainFrame::OnCloseWindow(wxCloseEvent& event)
{
    if (endDialogsFirst()) {
        if (event.CanVeto())
            event.Veto();
        return;
    }
    m_closing = true;
    event.Skip();
}

bool mainFrame::Destroy()
{
    // Never under a running loop that uses this window or its children.
    if (endDialogsFirst())
        return true;
    m_closing = true;
    return wxFrame::Destroy();
}
