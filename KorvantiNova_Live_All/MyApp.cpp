#include "MyApp.h"

#include "KvgGUI.h"

#include "kwxDirectories.h"
#include "kwxEngineFactory.h"
#include "kwxLiveSettings.h"
#include "kwxLiveState.h"
#include "kwxLsanToolkit.h"
#include "kwxMessage.h"
#include "kwxMessageBox.h"
#include "mainFrame.h"
#include "ulxLog.h"
#include "wxPanelDiscrete.h"

#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

MyApp* g_pApp = nullptr;

wxIMPLEMENT_APP(MyApp);

namespace {

// Where the engine has no GUI of its own (none built into this engine yet), a
// plain panel names the product and the program.
void addPlaceholder(wxWindow* panel, II_miscNativeAccess& engine)
{
    // The discrete panel never erases itself: a child panel paints the area.
    auto* area = new wxPanel(panel, wxID_ANY, wxPoint(0, 0), panel->GetSize());
    area->SetBackgroundColour(wxColour(38, 38, 42));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* product = new wxStaticText(area, wxID_ANY, engine.getProductString());
    product->SetForegroundColour(wxColour(235, 235, 235));
    product->SetFont(product->GetFont().Larger().Larger().Bold());
    auto* program = new wxStaticText(area, wxID_ANY, "Program: " + engine.getProgramName(), wxDefaultPosition,
                                     wxDefaultSize, 0, "program");
    program->SetForegroundColour(wxColour(200, 200, 200));
    sizer->AddStretchSpacer();
    sizer->Add(product, 0, wxALIGN_CENTER | wxALL, 6);
    sizer->Add(program, 0, wxALIGN_CENTER | wxALL, 6);
    sizer->AddStretchSpacer();
    area->SetSizer(sizer);
    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(area, 1, wxEXPAND);
    panel->SetSizer(fill);
    panel->Layout();
}

void onTerminate(int)
{
    if (g_pApp != nullptr)
        g_pApp->terminateRequested();
}

// "--program N" loads factory program N after the saved state.
int programFromArguments(int argc, wxChar** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (wxString(argv[i]) == "--program") {
            long n = -1;
            if (wxString(argv[i + 1]).ToLong(&n))
                return static_cast<int>(n);
        }
    return -1;
}

} // namespace

MyApp::MyApp() = default;
MyApp::~MyApp() = default;

bool MyApp::OnInit()
{
    g_pApp = this;
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxICOHandler);

    // The rack window, its skin and message boxes come from the product's GUI.
    kvnInstallProductGui();
    kwxMessageInstallBox();
    createOurNativePlug(&wrapper);
    II_miscNativeAccess* engine = wrapper.getCurrentEngine();
    if (engine == nullptr) {
        kwxMessage(wxOK | wxICON_ERROR, "The engine could not be created.");
        return false;
    }
    m_engineCreated = true;
    wrapper.enableLimiter(true);
    wrapper.setMidiAwareGlobally(true);

    // A preferences file that cannot be read is said once and left alone: the
    // store then lives in memory only, so no save replaces the file.
    const wxString prefsPath = g_sharedDirectory + "/" + kLivePrefsFile;
    const wxString prefsProblem = kwxLivePrefsProblem(prefsPath);
    if (prefsProblem.empty()) {
        prefs.associateWithFile(prefsPath);
        prefs.loadFromFile();
    } else {
        KWX_LOG(ULX_LOG_WARNING, "%s", prefsProblem.utf8_string().c_str());
    }
    engine->setChannels(prefs.getInt(kLiveKeyDeviceChannels, kLiveDefaultDeviceChannels));
    engine->setExternalSampleRate(static_cast<float>(prefs.getInt(kLiveKeySampleRate, kLiveDefaultSampleRate)));

    kwxLiveRestoreState(*engine, kwxLiveStatePath(g_sharedDirectory), prefs.getInt(kLiveKeyProgramBank, -1),
                        prefs.getInt(kLiveKeyProgram, -1));
    const int program = programFromArguments(argc, argv);
    if (program >= 0 && !engine->loadProgram(program))
        KWX_LOG(ULX_LOG_ERROR, "Program %d could not be loaded", program);

    wxSize guiSize = engine->getGUISize();
    if (guiSize.x <= 0 || guiSize.y <= 0)
        guiSize = wxSize(750, 300);

    frame = new mainFrame(engine->getProductString(), wrapper, prefs);
    frame->SetClientSize(guiSize);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(sizer);
    auto* panel = new wxPanelDiscrete(frame, wxID_ANY, wxPoint(0, 0), guiSize, wxCLIP_CHILDREN | wxNO_BORDER, "panel");
    sizer->Add(panel, 0, wxEXPAND, 0);
    if (engine->createGUI(panel) == nullptr)
        addPlaceholder(panel, *engine);
    frame->Fit();
    frame->Layout();
    frame->Centre(wxBOTH | wxCENTRE_ON_SCREEN);
    frame->showWhenNoSplash();
    if (!prefsProblem.empty())
        CallAfter([prefsProblem] { kwxMessage(wxOK | wxICON_WARNING, "%s", prefsProblem.utf8_string().c_str()); });

    SetSignalHandler(SIGTERM, onTerminate);
    SetSignalHandler(SIGINT, onTerminate);
    return true;
}

void MyApp::saveFiles()
{
    if (m_filesSaved)
        return;
    m_filesSaved = true;
    if (m_engineCreated)
        if (II_miscNativeAccess* engine = wrapper.getCurrentEngine()) {
            kwxLiveSaveState(*engine, kwxLiveStatePath(g_sharedDirectory));
            prefs.setInt(kLiveKeyProgramBank, engine->getCurrentlySelectedBank());
            prefs.setInt(kLiveKeyProgram, engine->getCurrentlySelectedPreset());
        }
    prefs.saveToFile();
}

int MyApp::OnExit()
{
    saveFiles();
    if (streamWasLost) {
        // The dead JACK client's threads may never end: leave without them.
        std::fflush(nullptr);
        _exit(0);
    }
    if (m_engineCreated)
        destroyOurNativePlug(&wrapper);
    m_engineCreated = false;
    return 0;
}

void MyApp::terminateRequested()
{
    KWX_LOG(ULX_LOG_STATUS, "Asked to terminate");
    const bool lost = streamWasLost || (frame != nullptr && frame->streamWasLost());
    if (frame != nullptr && !lost && !isAnyKwxMessageBoxOpened() && !frame->dialogsRunning()) {
        frame->Close(true);
        return;
    }
    // A modal box holds the event loop (or the device is gone): stop what can
    // be stopped, keep the files, end now.
    if (frame != nullptr)
        frame->releaseDevices();
    saveFiles();
    std::fflush(nullptr);
    _exit(0);
}
