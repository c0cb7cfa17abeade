#pragma once
// Shared by the GUI tests and benchmarks of the skinned controls: one GUI
// application per binary, knob images drawn here (so the tests need no skin
// generator), and a modal-dialog hook that answers message boxes.
#include "kwxDirectories.h"
#include "kwxMessageBox.h"
#include "kwxWindowGrab.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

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

// Runs the event loop until the condition holds (input reaches a loaded
// display late), at most ms milliseconds (room for a sanitizer build on a
// busy machine); answers the condition.
inline bool waitFor(const std::function<bool()>& condition, int ms = 30000)
{
    wxStopWatch sw;
    while (!condition() && sw.Time() < ms) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(2);
    }
    return condition();
}

// The shared limit of a wait for a state: KWX_WAIT_SECONDS (default 60 s,
// room for a sanitizer build on two busy cores).
inline int waitLimitMs()
{
    const char* env = std::getenv("KWX_WAIT_SECONDS");
    const int seconds = env != nullptr ? std::atoi(env) : 0;
    return (seconds > 0 ? seconds : 60) * 1000;
}

// Runs the event loop until the condition holds, up to the shared limit;
// prints "gave up waiting for WHAT" when it never did. Answers the condition.
inline bool waitFor(const char* what, const std::function<bool()>& condition)
{
    if (waitFor(condition, waitLimitMs()))
        return true;
    std::fprintf(stderr, "gave up waiting for %s\n", what);
    return false;
}

// Runs the event loop until the toolkit has nothing left to do: every event,
// pending call and idle handler handled (a Refresh painted, a CallAfter run).
inline void settle()
{
    wxStopWatch sw;
    for (int quiet = 0; quiet < 3 && sw.Time() < waitLimitMs();) {
        const bool busy = wxTheApp->Pending() || wxTheApp->HasPendingEvents();
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        const bool more = wxTheApp->ProcessIdle();
        quiet = busy || more ? 0 : quiet + 1;
    }
}

// Moves the real pointer (XTest) and waits until the X server has it there;
// the toolkit sees the motion before any later press, as events keep order.
inline bool movePointer(wxUIActionSimulator& sim, const wxPoint& to)
{
    sim.MouseMove(to);
    return waitFor("the pointer to arrive", [&] { return wxGetMousePosition() == to; });
}

// Counts the mouse buttons' presses and releases the toolkit hands to its
// windows while it lives.
class ButtonCounter : public wxEventFilter
{
public:
    ButtonCounter() { wxEvtHandler::AddFilter(this); }
    ~ButtonCounter() override { wxEvtHandler::RemoveFilter(this); }
    int downs = 0;
    int ups = 0;
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType t = event.GetEventType();
        if (t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN)
            ++downs;
        else if (t == wxEVT_LEFT_UP || t == wxEVT_RIGHT_UP || t == wxEVT_MIDDLE_UP)
            ++ups;
        return Event_Skip;
    }
};

// A real button press, release or click (XTest) where the pointer is, waited
// for until a window of the toolkit has it and what it started has run.
inline bool realDown(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT)
{
    ButtonCounter seen;
    sim.MouseDown(button);
    const bool ok = waitFor("the press to reach a window", [&] { return seen.downs > 0; });
    settle();
    return ok;
}
inline bool realUp(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT)
{
    ButtonCounter seen;
    sim.MouseUp(button);
    const bool ok = waitFor("the release to reach a window", [&] { return seen.ups > 0; });
    settle();
    return ok;
}
inline bool realClick(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT)
{
    ButtonCounter seen;
    sim.MouseClick(button);
    const bool ok = waitFor("the click to reach a window", [&] { return seen.ups > 0; });
    settle();
    return ok;
}

// Moves a frame to pos and raises it, and waits until the window manager has
// it there and it is mapped and painted: the pointer's places are taken from
// where it is on the screen (needs kwx_window_grab).
inline bool placeOnTop(wxWindow* frame, const wxPoint& pos)
{
    frame->Move(pos);
    frame->Raise();
    const bool placed = waitFor("the frame at its place", [&] { return frame->GetScreenPosition() == pos; });
    return kwxSettleWindow(frame, waitLimitMs()) && placed;
}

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
