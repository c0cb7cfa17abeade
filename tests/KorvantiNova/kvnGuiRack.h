#pragma once
// The product GUI on the real engine for tests, benchmarks and screenshots: a
// frame, the edition engine with a wrapper that records what reaches the host,
// the factory bank seeded from the build's data tree, and the rack view made by
// the engine's createGUI.
#include "KvgGUI.h"
#include "KvnNative_lxpr.h"
#include "kwxDirectories.h"
#include "kwxGenericGUI.h"
#include "kwxModulePanel.h"
#include "kwxTestControlEngine.h"
#include "kwxTextFile.h"
#include "../support/kwxWaitLimit.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <wx/app.h>
#include <wx/frame.h>

namespace kvngui {

inline void seedData(const char* dataDir)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    setenv("KORVANTI_DATA_DIR", dataDir, 1);
    kwxSetupSharedRoot("Korvanti LXpr", "Tarvex Electronics");
    kwxSetupResourceRootShared("");
    kvnInstallProductGui();
}

class Rack
{
public:
    using Engine = KvnNative_lxpr<float, 0>;

    // units: the rack height asked for through "unit_height"; program: the
    // factory program loaded before the GUI is made (-1: none).
    Rack(int units, int program)
    {
        engine = std::make_unique<Engine>(&wrapper);
        engine->postCtor(-1, -1);
        setUnits(units);
        if (program >= 0)
            engine->loadProgram(program);
        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxDefaultPosition, wxSize(800, 1100));
        frame->Show();
        // Mapped and sized before the rack view goes in: a size event after
        // that would stretch the frame's only child over the frame.
        waitUntilMapped(frame);
        gui = static_cast<KvgGUI*>(engine->createGUI(frame));
    }

    // Under a window manager the frame is mapped a little later: a press
    // before that could not take the pointer, and a rack made before the
    // frame has its size is sized again by the frame's first layout. Waited
    // for up to the shared limit (KWX_WAIT_SECONDS, a busy machine's sanitizer
    // build can take long to map a window).
    static void waitUntilMapped(wxWindow* window)
    {
        GtkWidget* widget = window->GetHandle();
        wxStopWatch clock;
        for (;;) {
            wxTheApp->Yield(true);
            GdkWindow* native = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
            if (native == nullptr || gdk_window_is_viewable(native))
                return;
            if (clock.Time() >= kwxWaitLimitMs()) {
                std::fprintf(stderr, "gave up waiting for the rack's frame to be mapped\n");
                return;
            }
            wxMilliSleep(2); // how often to look
        }
    }
    ~Rack()
    {
        engine->OnDestroyGUI();
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        engine.reset();
    }
    Rack(const Rack&) = delete;
    Rack& operator=(const Rack&) = delete;

    void setUnits(int units)
    {
        kwxTextFile* options = engine->openOptionsFile(true);
        engine->setPref(options, "unit_height", static_cast<unsigned int>(units));
        engine->closeOptionsFile(options);
        engine->getGUISize();
    }

    kwxtest::RecordingWrapper wrapper;
    std::unique_ptr<Engine> engine;
    wxFrame* frame = nullptr;
    KvgGUI* gui = nullptr;
};

} // namespace kvngui
