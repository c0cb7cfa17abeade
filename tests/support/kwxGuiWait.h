#pragma once
// Waits of the GUI tests and the screenshot tools for a state, never for a
// guessed time: each runs the event loop until its state holds, up to the
// shared limit (KWX_WAIT_SECONDS, default 60 s: room for a sanitizer build on
// two busy cores), and prints "gave up waiting for WHAT" when it never did. A
// step given is run on every turn too (a test's own queue of posted work).
//
//   kwxMovePointer(sim, point);   // the X server has the pointer there
//   kwxRealClick(sim);            // a window of the toolkit had the release
//   kwxWaitFor("the list to open", [&] { return d->getExpanded() != nullptr; });
//   kwxWaitPainted(frame);        // mapped and painted (for the tools)
#include "kwxWaitLimit.h"
#include "kwxWindowGrab.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdio>
#include <functional>

inline void kwxWaitTurn(const std::function<void()>& step)
{
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    if (step)
        step();
    wxMilliSleep(2); // how often to look, not how long anything takes
}

inline bool kwxWaitFor(const char* what, const std::function<bool()>& condition,
                       const std::function<void()>& step = {})
{
    wxStopWatch sw;
    while (!condition()) {
        if (sw.Time() >= kwxWaitLimitMs()) {
            std::fprintf(stderr, "gave up waiting for %s\n", what);
            return condition();
        }
        kwxWaitTurn(step);
    }
    return true;
}

// Runs the event loop until the toolkit has nothing left to do: every event,
// pending call and idle handler handled (a Refresh painted, a CallAfter run).
inline void kwxSettle(const std::function<void()>& step = {})
{
    wxStopWatch sw;
    for (int quiet = 0; quiet < 3 && sw.Time() < kwxWaitLimitMs();) {
        const bool busy = wxTheApp->Pending() || wxTheApp->HasPendingEvents();
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        if (step)
            step();
        const bool more = wxTheApp->ProcessIdle();
        quiet = busy || more ? 0 : quiet + 1;
    }
}

// Moves the real pointer (XTest) and waits until the X server has it there;
// the toolkit sees the motion before any later press, as events keep order.
inline bool kwxMovePointer(wxUIActionSimulator& sim, const wxPoint& to, const std::function<void()>& step = {})
{
    sim.MouseMove(to);
    return kwxWaitFor("the pointer to arrive", [&] { return wxGetMousePosition() == to; }, step);
}

// Counts the mouse buttons' presses and releases the toolkit hands to its
// windows while it lives.
class kwxButtonCounter : public wxEventFilter
{
public:
    kwxButtonCounter() { wxEvtHandler::AddFilter(this); }
    ~kwxButtonCounter() override { wxEvtHandler::RemoveFilter(this); }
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

// Counts the paints the toolkit hands to a window or to one inside it while
// it lives.
class kwxPaintCounter : public wxEventFilter
{
public:
    explicit kwxPaintCounter(wxWindow* window) : m_window(window) { wxEvtHandler::AddFilter(this); }
    ~kwxPaintCounter() override { wxEvtHandler::RemoveFilter(this); }
    int paints = 0;
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_PAINT)
            if (auto* w = dynamic_cast<wxWindow*>(event.GetEventObject()); w == m_window || m_window->IsDescendant(w))
                ++paints;
        return Event_Skip;
    }

private:
    wxWindow* m_window;
};

// Refreshes a shown window and waits until it has painted, then until the
// toolkit has nothing left to do: a window is exposed only once it is mapped,
// where the window manager placed it. For programs without the X server's
// view (kwxSettleWindow, which the tests use, looks at it).
inline bool kwxWaitPainted(wxWindow* window, const std::function<void()>& step = {})
{
    kwxPaintCounter seen(window);
    window->Refresh();
    const bool painted = kwxWaitFor("the window painted", [&] { return seen.paints > 0; }, step);
    kwxSettle(step);
    return painted;
}

// Whether the X server holds the button down now (XQueryPointer).
inline bool kwxServerButtonDown(int button)
{
    const wxMouseState state = wxGetMouseState();
    return button == wxMOUSE_BTN_RIGHT ? state.RightIsDown()
           : button == wxMOUSE_BTN_MIDDLE ? state.MiddleIsDown()
                                          : state.LeftIsDown();
}

// A real button press, release or click (XTest) where the pointer is, waited
// for until a window of the toolkit had it, or (a native button, or a window
// that handles it before the event filters see it) until the X server has
// taken it, and then until what it started has run.
inline bool kwxRealDown(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT,
                        const std::function<void()>& step = {})
{
    kwxButtonCounter seen;
    sim.MouseDown(button);
    const bool ok = kwxWaitFor(
        "the press to be taken", [&] { return seen.downs > 0 || kwxServerButtonDown(button); }, step);
    kwxSettle(step);
    return ok;
}
inline bool kwxRealUp(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT,
                      const std::function<void()>& step = {})
{
    kwxButtonCounter seen;
    sim.MouseUp(button);
    const bool ok = kwxWaitFor(
        "the release to be taken", [&] { return seen.ups > 0 || !kwxServerButtonDown(button); }, step);
    kwxSettle(step);
    return ok;
}
inline bool kwxRealClick(wxUIActionSimulator& sim, int button = wxMOUSE_BTN_LEFT,
                         const std::function<void()>& step = {})
{
    const bool down = kwxRealDown(sim, button, step);
    return kwxRealUp(sim, button, step) && down;
}

// Moves a frame to pos and raises it, and waits until the window manager has
// it there and it is mapped and painted: the pointer's places are taken from
// where it is on the screen.
inline bool kwxPlaceOnTop(wxWindow* frame, const wxPoint& pos)
{
    frame->Move(pos);
    frame->Raise();
    const bool placed = kwxWaitFor("the frame at its place", [&] { return frame->GetScreenPosition() == pos; });
    return kwxSettleWindow(frame) && placed;
}
