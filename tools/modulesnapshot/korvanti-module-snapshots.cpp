// korvanti-module-snapshots FOLDER: documents every module type of the stock
// from its live panel into FOLDER/docs/skins (panel pictures, logo copies,
// page stubs) and FOLDER/docs/registerfiles (registration sources), through
// the engine's snapshot run, which also measures each type into the shared
// folder's performance.ini. The shared folder is FOLDER/shared, seeded from
// the build's data tree. Needs a display.
#include "KvgGUI.h"
#include "KvnNative_lxpr.h"
#include "kwxBuildPath.h"
#include "kwxDirectories.h"
#include "kwxFormatWrapperLive.h"
#include "kwxGuiThreadPost.h"
#include "kwxModulePanel.h"
#include "kwxModuleSnapshot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

namespace {

class SnapshotApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

void pump()
{
    for (int i = 0; i < 6; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        kwxModulePanel::reflectPendingPanels();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvanti-module-snapshots FOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path folder = fs::absolute(argv[1]);
    std::error_code error;
    for (const char* sub : {"docs/skins", "docs/registerfiles", "shared"})
        fs::create_directories(folder / sub, error);
    if (error) {
        std::fprintf(stderr, "korvanti-module-snapshots: %s cannot be made: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }
    setenv("KORVANTI_SHARED_DIR", (folder / "shared").c_str(), 1);
    if (std::getenv("KORVANTI_DATA_DIR") == nullptr)
        setenv("KORVANTI_DATA_DIR", KVN_BUILD_DATA_DIR, 1);

    wxApp::SetInstance(new SnapshotApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "korvanti-module-snapshots: no display\n");
        return 1;
    }
    kwxMarkGuiThread();
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
    kvnInstallProductGui();
    kwxInstallSnapshotHook();
    int pages = 0;
    {
        kwxFormatWrapperLive wrapper;
        KvnNative_lxpr<float, 0> engine(&wrapper);
        engine.postCtor(-1, -1);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "modules", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
        engine.createGUI(frame);
        pump();
        engine.saveSnapshotOfModules();
        engine.OnDestroyGUI();
        frame->Destroy();
        pump();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "docs/skins", error))
        pages += entry.path().extension() == ".php" ? 1 : 0;
    std::printf("%d module pages in %s\n", pages, (folder / "docs/skins").c_str());
    wxEntryCleanup();
    return pages > 0 ? 0 : 1;
}
