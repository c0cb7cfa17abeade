#pragma once
// Shared by the GUI tests and benchmarks of the skinned controls: one GUI
// application per binary, knob images drawn here (so the tests need no skin
// generator), and a modal-dialog hook that answers message boxes.
#include "kwxDirectories.h"
#include "kwxMessageBox.h"
#include "kwxGuiWait.h"

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace kwxcontroltest {

// Runs the event loop for ms milliseconds: only where the time itself is what
// is tested (a hold, a timer's delay) or to show that nothing happens within
// it; anything that happens is awaited with waitFor.
inline void pump(int ms)
{
    wxStopWatch sw;
    while (sw.Time() < ms) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(2);
    }
}

// The shared waits (kwxGuiWait.h) under this namespace's names; a wait that
// does not say what it waits for is named as the test's condition.
inline int waitLimitMs() { return kwxWaitLimitMs(); }
inline bool waitFor(const char* what, const std::function<bool()>& condition) { return kwxWaitFor(what, condition); }
inline bool waitFor(const std::function<bool()>& condition) { return kwxWaitFor("the test's condition", condition); }
inline void settle() { kwxSettle(); }
inline bool movePointer(wxUIActionSimulator& sim, const wxPoint& to) { return kwxMovePointer(sim, to); }
inline bool realDown(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT) { return kwxRealDown(sim, button); }
inline bool realUp(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT) { return kwxRealUp(sim, button); }
inline bool realClick(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT) { return kwxRealClick(sim, button); }
inline bool placeOnTop(wxWindow* frame, const wxPoint& pos) { return kwxPlaceOnTop(frame, pos); }

class TestApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        kwxMessageInstallBox();
        return true;
    }
};

// Starts the GUI once (answers false without a display, and under
// ThreadSanitizer, which these tests were never run with).
inline bool startGui(const char* name, wxAssertHandler_t onAssert)
{
#ifdef KWX_TSAN_BUILD
    (void)name;
    (void)onAssert;
    return false;
#else
    if (std::getenv("DISPLAY") == nullptr)
        return false;
    wxApp::SetInstance(new TestApp);
    static int argc = 1;
    static std::string programName;
    programName = name;
    static char* argv[] = {programName.data(), nullptr};
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return false;
    // Toolkit asserts go to the caller instead of opening a dialog.
    wxSetAssertHandler(onAssert);
    return true;
#endif
}

// An image with alpha, all transparent.
inline wxImage blank(int w, int h)
{
    wxImage image(w, h);
    image.SetAlpha();
    std::fill(image.GetAlpha(), image.GetAlpha() + w * h, 0);
    return image;
}

inline void put(wxImage& image, int x, int y, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return;
    image.SetRGB(x, y, r, g, b);
    image.SetAlpha(x, y, a);
}

struct KnobImages
{
    bool back = true, rotate = true, overlay = true, shadow = true, handle = false;
};

// Writes knob_*_<type>.png of face size s into <root>/skins: a grey disc at
// twice the size with a white pointer towards the lower left (the minimum),
// a transparent overlay, a dark back ring, a soft shadow, two handle dots.
inline void writeKnob(const wxString& root, int type, int s, const KnobImages& which)
{
    const wxString dir = root + "/skins";
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    auto file = [&](const char* name) { return dir + "/" + wxString::Format(wxString(name), type); };
    if (which.rotate) {
        const int S = 2 * s;
        wxImage rot = blank(S, S);
        const double c = S / 2.0, r = S * 0.4;
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x)
                if (std::hypot(x + 0.5 - c, y + 0.5 - c) < r)
                    put(rot, x, y, 90, 90, 90, 255);
        // Pointer at 225 degrees (screen, y down): towards the lower left.
        for (double t = r * 0.2; t < r * 0.95; t += 0.25)
            for (int w = -2; w <= 2; ++w) {
                const double px = c - t * std::sqrt(0.5) + w * std::sqrt(0.5);
                const double py = c + t * std::sqrt(0.5) + w * std::sqrt(0.5);
                put(rot, static_cast<int>(px), static_cast<int>(py), 255, 255, 255, 255);
            }
        rot.SaveFile(file("knob_rotate_%d.png"), wxBITMAP_TYPE_PNG);
    }
    if (which.overlay)
        blank(s, s).SaveFile(file("knob_overlay_%d.png"), wxBITMAP_TYPE_PNG);
    if (which.back) {
        wxImage back = blank(s, s);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const double d = std::hypot(x + 0.5 - s / 2.0, y + 0.5 - s / 2.0);
                if (d > s * 0.42 && d < s * 0.48)
                    put(back, x, y, 200, 40, 40, 255);
            }
        back.SaveFile(file("knob_back_%d.png"), wxBITMAP_TYPE_PNG);
    }
    if (which.shadow) {
        wxImage shadow = blank(s, s);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                if (std::hypot(x + 0.5 - s / 2.0, y + 0.5 - s / 2.0) < s * 0.42)
                    put(shadow, x, y, 0, 0, 0, 60);
        shadow.SaveFile(file("knob_rotateshadow_%d.png"), wxBITMAP_TYPE_PNG);
    }
    if (which.handle) {
        const int h = s / 5;
        for (int lit = 0; lit < 2; ++lit) {
            wxImage dot = blank(h, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < h; ++x)
                    if (std::hypot(x + 0.5 - h / 2.0, y + 0.5 - h / 2.0) < h * 0.4)
                        put(dot, x, y, lit ? 255 : 60, lit ? 170 : 40, lit ? 40 : 20, 255);
            dot.SaveFile(file(lit ? "knob_handle_max_%d.png" : "knob_handle_min_%d.png"), wxBITMAP_TYPE_PNG);
        }
    }
}

// Answers every modal dialog with OK and notes the last message box.
class AnswerHook : public wxModalDialogHook
{
public:
    AnswerHook() { Register(); }
    int entered = 0;
    std::string message;
    long style = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        ++entered;
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            message = box->GetMessage().utf8_string();
            style = box->GetMessageDialogStyle();
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

} // namespace kwxcontroltest
